/*
 * Simulates chips (Mifare 1k and 4k, DESFire and others) and a PN512 reader on the bus that runs
 * card operations on the chip laid on it. Data blocks (command 45) fill held_ with the parameter,
 * key, record and name blocks, deciphered first when sent enciphered. A start (44) runs at once,
 * or waits as pending_ until Lay puts a chip down, and a stop (46) drops what waits. Run hands the
 * operation to RunDesfire or RunMifare, which read their arguments from held_ and report through
 * unasked long packets after a delay. Every cipher runs under the unit's session code table
 * through UnderTable.
 */
#include "sim/SimPn512Chips.h"

#include <algorithm>

#include "comm/BusPacket.h"
#include "comm/CipherUnit.h"
#include "comm/SuperMode.h"
#include "platform/Clock.h"
#include "sim/SimUnit.h"

namespace sim {

namespace {

// Short command 44 starts an operation, data blocks carrying 45 fill held_, and 46 stops a waiting
// one, as OnPacket dispatches them.
constexpr std::uint8_t kStartCommand = 44;
constexpr std::uint8_t kProbe = 1;
constexpr std::size_t kProbeCipherBytes = 16;
// The probe answer enciphers its first 16 ID bytes in 48 steps under the session key.
constexpr std::int32_t kProbeSteps = 48;
constexpr std::uint8_t kBlockCommand = 45;
constexpr std::uint8_t kStopCommand = 46;
constexpr std::uint8_t kNamePacketKind = 1;
// Kind of the filler packets Run may send before the name packet.
constexpr std::uint8_t kForeignKind = 0x77;
constexpr std::uint8_t kEnciphered = 2;
constexpr std::size_t kRandomBytes = 8;
// The spacing in milliseconds between the result and each packet that follows it.
constexpr std::uint32_t kNameAfterMs = 20;

// Blocks and parameter bytes.
constexpr std::uint8_t kAccessKey = 1;
// Block numbers under which held_ keeps what the program sent. The parameter block holds the
// operation's arguments.
constexpr std::uint8_t kParameters = 2;
constexpr std::uint8_t kRecord = 3;
constexpr std::uint8_t kAppKey = 4;
constexpr std::uint8_t kNewKey = 5;
constexpr std::uint8_t kName = 6;
// Record data is 48 bytes and the holder's name 32, on both chip families.
constexpr std::size_t kRecordRead = 48;
constexpr std::size_t kNameBytes = 32;

// Result codes.
constexpr std::uint8_t kOk = 0;
constexpr std::uint8_t kNoApplication = 2;
constexpr std::uint8_t kAuthFailed = 3;
constexpr std::uint8_t kWrongKeyType = 4;
constexpr std::uint8_t kCannotDeleteFile = 7;
constexpr std::uint8_t kAppCreateFailed = 8;
constexpr std::uint8_t kNewAppMissing = 9;
constexpr std::uint8_t kAppAuthFailed = 10;
constexpr std::uint8_t kFileCreateFailed = 11;
constexpr std::uint8_t kWrongCardType = 12;
constexpr std::uint8_t kNameFileCreateFailed = 13;
constexpr std::uint8_t kReadError1 = 129;
constexpr std::uint8_t kWriteError1 = 145;
constexpr std::uint8_t kWriteError2 = 146;
constexpr std::uint8_t kUndefined = 255;

// Written into each sector trailer of a fresh Mifare chip and restored there by operation 252.
constexpr std::uint8_t kTransportKey[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kTransportAccess[] = {0xFF, 0x07, 0x80, 0x69};

// Key type 3 uses 24 key bytes and every other type 16.
std::size_t KeyBytesOf(std::uint8_t type) {
  return type == 3 ? 24 : 16;
}

// The whole key a type uses; a DES key given once stands doubled.
SimKeyBytes Normalised(SimKeyBytes key, std::uint8_t type) {
  // Bytes past the used length are zeroed so they cannot affect a comparison.
  const std::size_t used = KeyBytesOf(type);
  std::fill(key.begin() + static_cast<std::ptrdiff_t>(used), key.end(), 0);
  // An 8-byte key {1..8} followed by zeros becomes {1..8, 1..8}, so it matches the same key stored
  // doubled.
  if (type == 1 && std::all_of(key.begin() + 8, key.begin() + 16, [](auto b) { return b == 0; })) {
    std::copy_n(key.begin(), 8, key.begin() + 8);
  }
  return key;
}

// The code table the unit's session runs under, for the time of one cipher.
template <typename F>
void UnderTable(const CodeTableArray& table, F&& cipher) {
  // CurrentCodeTable is global, so the caller's table is saved and put back once the cipher has
  // run under the session table.
  const CodeTableArray saved = CurrentCodeTable;
  CurrentCodeTable = table;
  cipher();
  CurrentCodeTable = saved;
}

// A missing parameter block reads as 15 zeros. A longer one is cut to 15 bytes, so indexes 0 to 14
// are always in range.
std::vector<std::uint8_t> Param(const std::map<std::uint8_t, std::vector<std::uint8_t>>& held) {
  const auto it = held.find(kParameters);
  std::vector<std::uint8_t> param = it == held.end() ? std::vector<std::uint8_t>{} : it->second;
  param.resize(15, 0);
  return param;
}

// A missing key block gives an all-zero key, and a block longer than SimKeyBytes is cut to fit.
SimKeyBytes KeyOf(const std::map<std::uint8_t, std::vector<std::uint8_t>>& held, std::uint8_t block) {
  SimKeyBytes key{};
  if (const auto it = held.find(block); it != held.end()) {
    std::copy_n(it->second.begin(), std::min(it->second.size(), key.size()), key.begin());
  }
  return key;
}

// Type code 1 makes a 1k chip and anything else a 4k chip. Data blocks start zeroed, and each
// trailer gets the transport key at 0, the access bytes at 6 and the key again at 10.
SimChip Mifare(std::vector<std::uint8_t> id, std::uint8_t type, std::size_t blocks) {
  SimChip chip;
  chip.kind = type == 1 ? SimChip::Kind::Mifare1k : SimChip::Kind::Mifare4k;
  chip.typeCode = type;
  chip.id = std::move(id);
  chip.blocks.assign(blocks, {});
  for (std::size_t block = 0; block < blocks; ++block) {
    if (chip.TrailerOf(block) != block) continue;
    auto& trailer = chip.blocks[block];
    std::copy(std::begin(kTransportKey), std::end(kTransportKey), trailer.begin());
    std::copy(std::begin(kTransportAccess), std::end(kTransportAccess), trailer.begin() + 6);
    std::copy(std::begin(kTransportKey), std::end(kTransportKey), trailer.begin() + 10);
  }
  return chip;
}

}  // namespace

// 64 blocks, all in 4-block sectors.
SimChip SimChip::Mifare1k(std::vector<std::uint8_t> id) {
  return Mifare(std::move(id), 1, 64);
}

// 256 blocks: 32 sectors of 4 blocks, then 8 of 16.
SimChip SimChip::Mifare4k(std::vector<std::uint8_t> id) {
  return Mifare(std::move(id), 4, 256);
}

// A DESFire chip with type code 6 and no applications. Only its card key opens the card-level
// operations.
SimChip SimChip::Desfire(std::vector<std::uint8_t> id, const SimKeyBytes& cardKey,
                         std::uint8_t cardKeyType) {
  SimChip chip;
  chip.kind = Kind::Desfire;
  chip.typeCode = 6;
  chip.id = std::move(id);
  chip.cardKey = cardKey;
  chip.cardKeyType = cardKeyType;
  return chip;
}

// Only the type code and ID are set, so Run runs no card operation on such a chip; only the probe
// works.
SimChip SimChip::Other(std::uint8_t typeCode, std::vector<std::uint8_t> id) {
  SimChip chip;
  chip.typeCode = typeCode;
  chip.id = std::move(id);
  return chip;
}

// Block 200 lies in sector 32 + 72 / 16 = 36, and block 5 in sector 1.
std::size_t SimChip::SectorOf(std::size_t block) {
  return block < 128 ? block / 4 : 32 + (block - 128) / 16;
}

std::size_t SimChip::TrailerOf(std::size_t block) const {
  // The last block of the sector: block 5 gives 7, and block 200 gives 128 + 64 + 15 = 207.
  return block < 128 ? block / 4 * 4 + 3 : 128 + (block - 128) / 16 * 16 + 15;
}

// Body [L, 44, 1, 0, 2 or 0, type, ID length, ID]. The length byte keeps the true ID count even
// when the ID is padded to 16 for the cipher. A 4-byte ID gives 11 bytes (L 10) in the clear and
// 23 bytes (L 22) enciphered.
std::vector<std::uint8_t> ChipProbeBody(
    std::uint8_t type, const std::vector<std::uint8_t>& id,
    const std::optional<std::array<std::uint8_t, 8>>& sessionKey) {
  std::vector<std::uint8_t> shown = id;
  if (sessionKey) {
    shown.resize(std::max(shown.size(), kProbeCipherBytes), 0);
    EncryptBuffer(sessionKey->data(), shown.data(), kSessionKeySize, kProbeCipherBytes,
                  kProbeSteps);
  }
  std::vector<std::uint8_t> body{0,
                                 kStartCommand,
                                 kProbe,
                                 kOk,
                                 static_cast<std::uint8_t>(sessionKey ? kEnciphered : 0),
                                 type,
                                 static_cast<std::uint8_t>(id.size())};
  body.insert(body.end(), shown.begin(), shown.end());
  body[0] = static_cast<std::uint8_t>(body.size() - 1);
  return body;
}

// Both keys are normalised under the same type, so a key given once matches it stored doubled.
bool SimKeysMatch(const SimKeyBytes& given, const SimKeyBytes& held, std::uint8_t type) {
  return Normalised(given, type) == Normalised(held, type);
}

// ---- The bus side ----------------------------------------------------------------------

std::optional<std::vector<Packet>> SimPn512CardReader::OnPacket(const Packet& packet) {
  // Data blocks are checked for the block command before the short-command test.
  if (packet[kPktType] == kPtDataBlock && packet.size() > kPktData &&
      packet[kPktData] == kBlockCommand) {
    return Block(packet);
  }
  // Anything else gets no value, including a short packet with no data byte.
  if (packet[kPktType] != kPtShortCommand || packet.size() <= kPktData) return std::nullopt;
  switch (packet[kPktCommand]) {
    case kStartCommand:
      Start(packet[kPktData]);
      // Start answers later through SendUnasked, so the direct answer is empty.
      return std::vector<Packet>{};
    case kStopCommand:
      // The count grows on every stop, and an operation still waiting for a chip is dropped.
      ++stops_;
      pending_.reset();
      return std::vector<Packet>{};
    default:
      return std::nullopt;
  }
}

std::vector<Packet> SimPn512CardReader::Block(const Packet& packet) {
  // [4, unit, 255, L + 7, 0, L, 45, block, 2 or 0, offset, data (+ 8 random bytes), sum]
  if (packet.size() < 11) return {};
  // Byte 5 counts the bytes from byte 6 through the data. They are command, block, flag and offset
  // (4), the data, and 8 random bytes when enciphered. A 16-byte block thus gives 20, or 28
  // enciphered.
  const std::size_t payload = packet[5];
  const bool enciphered = packet[8] == kEnciphered;
  const std::size_t overhead = enciphered ? 4 + kRandomBytes : 4;
  if (payload < overhead || payload + kMinPacketLength != packet.size()) return {};
  const std::size_t length = payload - overhead;
  // The data starts at byte 10, after the offset byte.
  std::vector<std::uint8_t> plain(packet.begin() + 10, packet.begin() + 10 + static_cast<std::ptrdiff_t>(length));
  if (enciphered) {
    // The random bytes come right after the data they enciphered.
    const std::uint8_t* random = packet.data() + 10 + length;
    const auto n = static_cast<std::int32_t>(length);
    // The step-by-step inverse, as the firmware has it: a block whose
    // encipherment it cannot undo (possible at odd lengths) is stored wrong and
    // shows in the check value.
    UnderTable(unit_.SessionCodeTable(), [&] {
      // The random-key layer is undone first and the session-key layer second, each in 3 × length
      // steps.
      DecryptBuffer(random, plain.data(), kRandomBytes, n, 3 * n);
      DecryptBuffer(unit_.SessionKey().data(), plain.data(), kSessionKeySize, n, 3 * n);
    });
  }
  const std::uint8_t number = packet[7];
  const std::uint8_t offset = packet[9];
  // Every block is logged, repeats included, and BlockFaultHits counts this log.
  blocks_.push_back({number, offset, enciphered, plain});
  auto& held = held_[number];
  // The held block grows to cover offset + length, with any gap zeroed, so a block can arrive in
  // pieces. Offset 16 with 16 bytes on an empty block gives 32 bytes, the first 16 zero.
  if (held.size() < offset + length) held.resize(offset + length, 0);
  std::copy(plain.begin(), plain.end(), held.begin() + offset);

  // The check is the length plus every data byte, mod 256: length 2 with bytes 0x10 and 0xF5 gives
  // 0x107, so 0x07.
  std::uint8_t check = static_cast<std::uint8_t>(length);
  for (std::uint8_t byte : plain) check = static_cast<std::uint8_t>(check + byte);
  std::uint8_t command = kBlockCommand;
  // The fault comes after the block is stored, so a missing answer still leaves the data held.
  if (BlockFaultHits()) {
    if (blockFault_ == BlockFault::NoAck) return {};
    if (blockFault_ == BlockFault::WrongCommand) command = 44;
    if (blockFault_ == BlockFault::WrongCheck) check = static_cast<std::uint8_t>(check + 1);
  }
  return {MakeUnitPacket(kPtShortCommand, unit_.Address(), {command, check})};
}

bool SimPn512CardReader::BlockFaultHits() const {
  // The log already holds the current block, so blocks count from 1. From 3 with times 2, blocks 3
  // and 4 are hit.
  const std::size_t number = blocks_.size();
  if (blockFault_ == BlockFault::None || number < blockFaultFrom_) return false;
  return blockFaultTimes_ == kEveryBlock || number < blockFaultFrom_ + blockFaultTimes_;
}

std::vector<std::vector<std::uint8_t>> SimPn512CardReader::ParameterBlocks() const {
  std::vector<std::vector<std::uint8_t>> params;
  for (const BlockEntry& block : blocks_) {
    if (block.number == kParameters) params.push_back(block.plain);
  }
  return params;
}

std::vector<std::uint8_t> SimPn512CardReader::Held(std::uint8_t number) const {
  const auto it = held_.find(number);
  return it == held_.end() ? std::vector<std::uint8_t>{} : it->second;
}

// Header bytes, the payload, and a zero byte that SetBusChecksum fills. The length byte is set to
// the finished packet's size before the sum is taken.
Packet SimPn512CardReader::LongPacket(const std::vector<std::uint8_t>& payload) const {
  Packet packet{kPtDataBlock, kPcBusAddress, unit_.Address(), 0, 0,
                static_cast<std::uint8_t>(payload.size())};
  packet.insert(packet.end(), payload.begin(), payload.end());
  packet.push_back(0);
  packet[kPktLength] = static_cast<std::uint8_t>(packet.size());
  SetBusChecksum(packet.data());
  return packet;
}

void SimPn512CardReader::InjectPacket(const std::vector<std::uint8_t>& payload,
                                      std::uint32_t delayMs) {
  unit_.SendUnasked(LongPacket(payload), delayMs);
}

// Lays the chip with no lateness; nullopt lifts the chip off the reader.
void SimPn512CardReader::LayChip(std::optional<SimChip> chip) {
  Lay(std::move(chip), 0);
}

void SimPn512CardReader::PresentChips(std::vector<TimedChip> queue) {
  // Each atMs counts from this call and is added to the queue's end in the given order.
  const std::uint32_t now = platform::CurrentClock().PeekTickCount();
  for (TimedChip& entry : queue) queue_.push_back({now + entry.atMs, std::move(entry.chip)});
  OnTime();
}

void SimPn512CardReader::OnTime() {
  const std::uint32_t now = platform::CurrentClock().PeekTickCount();
  // The signed difference stays right across a tick wrap: now 5 with due 0xFFFFFFFE gives 7, so
  // that chip is due.
  while (!queue_.empty() && static_cast<std::int32_t>(now - queue_.front().at) >= 0) {
    QueuedChip entry = std::move(queue_.front());
    queue_.pop_front();
    Lay(std::move(entry.chip), now - entry.at);
  }
}

void SimPn512CardReader::Lay(std::optional<SimChip> chip, std::uint32_t lateMs) {
  // Lifting the chip keeps lastLaid_, so ChipReport still reports the chip laid last.
  chip_ = std::move(chip);
  if (!chip_) return;
  lastLaid_ = std::make_pair(chip_->typeCode, chip_->id);
  if (pending_) {
    const std::uint8_t code = *pending_;
    pending_.reset();
    // A waiting operation runs with ResultDelayMs cut by the lateness: 100 ms and 30 ms late gives
    // 70, and later than the delay gives 0.
    Run(code, ResultDelayMs > lateMs ? ResultDelayMs - lateMs : 0);
  }
}

// The card-read messages: 0x99 [L, 0x99, 0, type, ID], 0x88 [L, 0x88, ID],
// 0x97 [27, 0x97, 0, 0, block, key] with the block [type, ID, zeros]
// enciphered (48 steps) under the 8-byte key that follows it, 0x98 the same
// block enciphered first under the session key; L counts from byte 6. The
// key-expired notice is the short packet [.., 8, 3, sum].
std::vector<Packet> SimPn512CardReader::ChipReport() const {
  constexpr std::size_t kCipherBytes = 16;
  constexpr int kSteps = 48;
  constexpr std::uint8_t kKeyExpiredCode = 8;
  constexpr std::uint8_t kKeyExpiredKind = 3;
  // The key-expired notice goes out whether or not a chip was ever laid.
  if (report_ == Pn512ChipReport::KeyExpired) {
    return {MakeUnitPacket(kPtShortCommand, unit_.Address(), {kKeyExpiredCode, kKeyExpiredKind})};
  }
  // With no chip laid since the start, there is nothing to report and no packet.
  if (!lastLaid_) return {};
  const auto& [type, id] = *lastLaid_;
  const auto kind = static_cast<std::uint8_t>(report_);
  const auto count = static_cast<std::uint8_t>(id.size());
  std::vector<std::uint8_t> body;
  switch (report_) {
    case Pn512ChipReport::Plain:
      // L counts kind, the 0, the type and the ID: a 4-byte ID gives 7.
      body = {static_cast<std::uint8_t>(count + 3), kind, 0, type};
      body.insert(body.end(), id.begin(), id.end());
      break;
    case Pn512ChipReport::Raw:
      body = {static_cast<std::uint8_t>(count + 1), kind};
      body.insert(body.end(), id.begin(), id.end());
      break;
    default: {
      // Type and ID are padded to 16 bytes, or cut there, so only 15 ID bytes fit.
      std::vector<std::uint8_t> block{type};
      block.insert(block.end(), id.begin(), id.end());
      block.resize(kCipherBytes, 0);
      SessionKeyArray key{};
      // Each report draws a fresh key and sends it in the clear after the block.
      FillRandomBytes(key.data(), key.size());
      UnderTable(unit_.SessionCodeTable(), [&] {
        if (report_ == Pn512ChipReport::EncipheredTwice) {
          EncryptBuffer(unit_.SessionKey().data(), block.data(), kSessionKeySize, kCipherBytes,
                        kSteps);
        }
        EncryptBuffer(key.data(), block.data(), kSessionKeySize, kCipherBytes, kSteps);
      });
      // 3 + 16 + 8 = 27, the L the comment above gives.
      body = {static_cast<std::uint8_t>(3 + kCipherBytes + key.size()), kind, 0, 0};
      body.insert(body.end(), block.begin(), block.end());
      body.insert(body.end(), key.begin(), key.end());
      break;
    }
  }
  return {MakeUnitPacket(kPtDataBlock, unit_.Address(), body)};
}

void SimPn512CardReader::Start(std::uint8_t code) {
  // Every start is logged, even one that is withheld or waits for a chip.
  operations_.push_back(code);
  if (withheld_) return;
  if (!chip_) {
    // Only one operation waits: a later start without a chip replaces the earlier one.
    pending_ = code;
    return;
  }
  Run(code, ResultDelayMs);
}

void SimPn512CardReader::Run(std::uint8_t code, std::uint32_t delayMs) {
  std::vector<std::uint8_t> data;
  std::optional<std::vector<std::uint8_t>> name;
  std::uint8_t result = kUndefined;
  bool enciphered = false;
  // The probe reads no held block. It answers with the chip's type and ID, enciphered only in an
  // enciphered session.
  if (code == kProbe) {
    std::optional<SessionKeyArray> key;
    if (unit_.EncipheredSession()) key = unit_.SessionKey();
    std::vector<std::uint8_t> body;
    UnderTable(unit_.SessionCodeTable(),
               [&] { body = ChipProbeBody(chip_->typeCode, chip_->id, key); });
    unit_.SendUnasked(MakeUnitPacket(kPtDataBlock, unit_.Address(), body), delayMs);
    return;
  }
  // A chip of the Other kind leaves the result at undefined.
  if (chip_->kind == SimChip::Kind::Desfire) {
    result = RunDesfire(code, data, name);
  } else if (chip_->kind != SimChip::Kind::Other) {
    result = RunMifare(code, data, name);
  }
  // A failed operation sends its result without data.
  if (result != kOk) data.clear();
  // Only a successful 187 in an enciphered session has its data enciphered, in 144 steps, with
  // flag 2 in the answer.
  if (result == kOk && code == 187 && unit_.EncipheredSession()) {
    UnderTable(unit_.SessionCodeTable(), [&] {
      EncryptBuffer(unit_.SessionKey().data(), data.data(), kSessionKeySize,
                    static_cast<std::int32_t>(data.size()), 144);
    });
    enciphered = true;
  }
  std::vector<std::uint8_t> payload{kStartCommand, code, result,
                                    static_cast<std::uint8_t>(enciphered ? kEnciphered : 0)};
  payload.insert(payload.end(), data.begin(), data.end());
  unit_.SendUnasked(LongPacket(payload), delayMs);
  // The name follows only a successful 187 that found a name, and only while namePacket_ is set.
  if (result != kOk || code != 187 || !name || !namePacket_) return;
  std::uint32_t at = delayMs;
  // With delay 100 and two filler packets, these go at 120 and 140 and the name at 160.
  for (unsigned i = 0; i < foreignBeforeName_; ++i) {
    at += kNameAfterMs;
    unit_.SendUnasked(LongPacket({kForeignKind, 0, 1, 2}), at);
  }
  std::vector<std::uint8_t> namePayload{kNamePacketKind, 0};
  namePayload.insert(namePayload.end(), name->begin(), name->end());
  unit_.SendUnasked(LongPacket(namePayload), at + kNameAfterMs);
}

std::uint8_t SimPn512CardReader::RunDesfire(std::uint8_t code, std::vector<std::uint8_t>& data,
                                            std::optional<std::vector<std::uint8_t>>& name) {
  SimChip& chip = *chip_;
  const std::vector<std::uint8_t> param = Param(held_);
  // Parameter bytes used here: 1 key number, 4 key type, 5 to 7 the application ID high byte
  // first, 8 file, 9 settings, 10 key count, 14 flags.
  const std::uint8_t keyNo = param[1];
  const std::uint32_t appId = static_cast<std::uint32_t>(param[5] << 16 | param[6] << 8 | param[7]);
  const std::uint8_t file = param[8];
  // The name file is the next number, and file 255 wraps to 0.
  const std::uint8_t nameFile = static_cast<std::uint8_t>(file + 1);
  auto cardAuth = [&]() -> std::uint8_t {
    // The key type must match before any key is compared.
    if (param[4] != chip.cardKeyType) return kWrongKeyType;
    return SimKeysMatch(KeyOf(held_, kAccessKey), chip.cardKey, chip.cardKeyType) ? kOk
                                                                                  : kAuthFailed;
  };
  auto appAuth = [&](SimDesfireApplication& app, std::uint8_t block) {
    // A key number past the application's keys fails, whatever key is given.
    return keyNo < app.keys.size() && SimKeysMatch(KeyOf(held_, block), app.keys[keyNo], app.keyType);
  };
  auto app = chip.applications.find(appId);
  switch (code) {
    case 202: {
      if (const std::uint8_t auth = cardAuth(); auth != kOk) return auth;
      // Flag 1 creates the application, which fails if it exists. It gets at least one key, all
      // zero, so a missing app-key block still authenticates.
      if (param[14] & 1) {
        if (app != chip.applications.end()) return kAppCreateFailed;
        SimDesfireApplication created;
        created.keyType = param[4];
        created.settings = param[9];
        created.keys.assign(std::max<std::size_t>(param[10], 1), SimKeyBytes{});
        chip.applications[appId] = created;
        app = chip.applications.find(appId);
      } else if (app == chip.applications.end()) {
        return kNoApplication;
      }
      if (app == chip.applications.end()) return kNewAppMissing;
      if (!appAuth(app->second, kAppKey)) return kAppAuthFailed;
      auto& files = app->second.files;
      // Flag 2 creates both files, and refuses if either exists.
      if (param[14] & 2) {
        if (files.count(file)) return kFileCreateFailed;
        if (files.count(nameFile)) return kNameFileCreateFailed;
        files[file].assign(kRecordRead, 0);
        files[nameFile].assign(kNameBytes, 0);
      }
      // Flag 4 changes the key before the write; a key number out of range is skipped without
      // error.
      if (param[14] & 4 && keyNo < app->second.keys.size()) {
        app->second.keys[keyNo] = KeyOf(held_, kNewKey);
      }
      if (!files.count(file)) return kWriteError1;
      if (!files.count(nameFile)) return kWriteError2;
      // The record is padded or cut to 48 bytes and the name to 32.
      std::vector<std::uint8_t> record = Held(kRecord);
      record.resize(kRecordRead, 0);
      files[file] = record;
      std::vector<std::uint8_t> holder = Held(kName);
      holder.resize(kNameBytes, 0);
      files[nameFile] = holder;
      return kOk;
    }
    case 187:
      // Needs the access key of the application's chosen key number; the name file is optional.
      if (app == chip.applications.end()) return kNoApplication;
      if (!appAuth(app->second, kAccessKey)) return kAppAuthFailed;
      if (!app->second.files.count(file)) return kReadError1;
      data = app->second.files[file];
      if (app->second.files.count(nameFile)) name = app->second.files[nameFile];
      return kOk;
    case 176:
      // The name file is free to read.
      if (app == chip.applications.end()) return kNoApplication;
      if (!app->second.files.count(file)) return kReadError1;
      data = app->second.files[file];
      return kOk;
    case 225:
    // 225 writes the record block and 226 the name block, both into the chosen file.
    case 226: {
      if (app == chip.applications.end()) return kNoApplication;
      if (!appAuth(app->second, kAccessKey)) return kAppAuthFailed;
      if (!app->second.files.count(file)) return kWriteError1;
      std::vector<std::uint8_t> bytes = Held(code == 225 ? kRecord : kName);
      bytes.resize(code == 225 ? kRecordRead : kNameBytes, 0);
      app->second.files[file] = bytes;
      return kOk;
    }
    case 51:
    case 52:
      // Both change the card key after checking the old one; the new key type comes from parameter
      // byte 5.
      if (const std::uint8_t auth = cardAuth(); auth != kOk) return auth;
      chip.cardKey = KeyOf(held_, kNewKey);
      chip.cardKeyType = param[5];
      return kOk;
    case 218:
      // Deleting an application needs the card key.
      if (const std::uint8_t auth = cardAuth(); auth != kOk) return auth;
      if (app == chip.applications.end()) return kNoApplication;
      chip.applications.erase(app);
      return kOk;
    case 223:
      if (app == chip.applications.end()) return kNoApplication;
      if (!appAuth(app->second, kAccessKey)) return kAppAuthFailed;
      // The file and its name file go together; a missing name file is no error.
      if (!app->second.files.count(file)) return kCannotDeleteFile;
      app->second.files.erase(file);
      app->second.files.erase(nameFile);
      return kOk;
    case 252:
      // Needs the card key and removes every application.
      if (const std::uint8_t auth = cardAuth(); auth != kOk) return auth;
      chip.applications.clear();
      return kOk;
    default:
      return kUndefined;
  }
}

std::uint8_t SimPn512CardReader::RunMifare(std::uint8_t code, std::vector<std::uint8_t>& data,
                                           std::optional<std::vector<std::uint8_t>>& name) {
  SimChip& chip = *chip_;
  const std::vector<std::uint8_t> param = Param(held_);
  // Parameter byte 0 is the first data block. The name area starts 4 blocks on, which is the next
  // sector among the 4-block sectors.
  const std::size_t first = param[0];
  // Key A of the sector holding `block`, against the first 6 bytes of a key block.
  auto opens = [&](std::size_t block, std::uint8_t keyBlock) {
    if (block >= chip.blocks.size()) return false;
    const SimKeyBytes key = KeyOf(held_, keyBlock);
    const auto& trailer = chip.blocks[chip.TrailerOf(block)];
    return std::equal(key.begin(), key.begin() + 6, trailer.begin());
  };
  // `count` bytes from data block `block` on, none when they would cross a trailer.
  auto fits = [&](std::size_t block, std::size_t count) {
    // Counts whole blocks and requires the last one before the trailer. First 4 with 48 bytes uses
    // 4 to 6, and trailer 7 lets it fit. First 5 would reach 7 and is refused.
    const std::size_t last = block + (count + 15) / 16 - 1;
    return last < chip.blocks.size() && chip.TrailerOf(block) > last;
  };
  auto write = [&](std::size_t block, std::vector<std::uint8_t> bytes) {
    // Data is padded to whole 16-byte blocks. Callers check fits first, so no trailer is written.
    bytes.resize((bytes.size() + 15) / 16 * 16, 0);
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i), 16, chip.blocks[block + i / 16].begin());
    }
  };
  auto read = [&](std::size_t block, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; i += 16) {
      const auto& b = chip.blocks[block + i / 16];
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    // Whole blocks are read and then cut to count.
    bytes.resize(count);
    return bytes;
  };
  auto setTrailer = [&](std::size_t block) {
    const std::vector<std::uint8_t> key = Held(kNewKey);
    auto& trailer = chip.blocks[chip.TrailerOf(block)];
    // Up to 16 bytes of the new-key block overwrite the trailer's start; the rest of the trailer
    // stays.
    std::copy_n(key.begin(), std::min<std::size_t>(16, key.size()), trailer.begin());
  };
  const std::size_t nameBlock = first + 4;
  switch (code) {
    case 202: {
      // The layout is checked before the keys, so a misplaced area gives a write error even with a
      // wrong key.
      if (!fits(first, kRecordRead) || !fits(nameBlock, kNameBytes)) return kWriteError1;
      if (!opens(first, kAppKey) || !opens(nameBlock, kAppKey)) return kAuthFailed;
      std::vector<std::uint8_t> record = Held(kRecord);
      record.resize(kRecordRead, 0);
      write(first, record);
      std::vector<std::uint8_t> holder = Held(kName);
      holder.resize(kNameBytes, 0);
      write(nameBlock, holder);
      // Flag 4 replaces the trailers of both sectors after writing.
      if (param[14] & 4) {
        setTrailer(first);
        setTrailer(nameBlock);
      }
      return kOk;
    }
    case 187:
      if (!fits(first, kRecordRead)) return kReadError1;
      if (!opens(first, kAccessKey)) return kAuthFailed;
      data = read(first, kRecordRead);
      // A name area that does not fit or will not open is left out, and the read still succeeds.
      if (fits(nameBlock, kNameBytes) && opens(nameBlock, kAccessKey)) name = read(nameBlock, kNameBytes);
      return kOk;
    case 176:
      // Reads 32 bytes from the first block.
      if (!fits(first, kNameBytes)) return kReadError1;
      if (!opens(first, kAccessKey)) return kAuthFailed;
      data = read(first, kNameBytes);
      return kOk;
    case 225:
    case 226: {
      const std::size_t count = code == 225 ? kRecordRead : kNameBytes;
      if (!fits(first, count)) return kWriteError1;
      if (!opens(first, kAccessKey)) return kAuthFailed;
      std::vector<std::uint8_t> bytes = Held(code == 225 ? kRecord : kName);
      bytes.resize(count, 0);
      write(first, bytes);
      return kOk;
    }
    case 51:
      // Only the first block must exist, since the trailer of its sector is the one changed.
      if (first >= chip.blocks.size()) return kWriteError1;
      if (!opens(first, kAccessKey)) return kAuthFailed;
      setTrailer(first);
      return kOk;
    case 218:
      // Both areas must fit and open before either is zeroed.
      if (!fits(first, kRecordRead) || !fits(nameBlock, kNameBytes)) return kWriteError1;
      if (!opens(first, kAccessKey) || !opens(nameBlock, kAccessKey)) return kAuthFailed;
      write(first, std::vector<std::uint8_t>(kRecordRead, 0));
      write(nameBlock, std::vector<std::uint8_t>(kNameBytes, 0));
      return kOk;
    case 252: {
      // Every sector that opens with the key given or the transport key
      // goes back to the transport state.
      bool any = false;
      for (std::size_t block = 0; block < chip.blocks.size(); ++block) {
        if (chip.TrailerOf(block) != block) continue;
        const auto& trailer = chip.blocks[block];
        // The access key's first 6 bytes or the transport key must match key A at the trailer's
        // start.
        const SimKeyBytes key = KeyOf(held_, kAccessKey);
        if (!std::equal(key.begin(), key.begin() + 6, trailer.begin()) &&
            !std::equal(std::begin(kTransportKey), std::end(kTransportKey), trailer.begin())) {
          continue;
        }
        any = true;
        // The sector's first block: 3 below a 4-block trailer, 15 below a 16-block trailer.
        const std::size_t start = block < 128 ? block - 3 : block - 15;
        for (std::size_t b = start; b < block; ++b) {
          // Block 0 stays untouched.
          if (b != 0) chip.blocks[b].fill(0);
        }
        auto& reset = chip.blocks[block];
        std::copy(std::begin(kTransportKey), std::end(kTransportKey), reset.begin());
        std::copy(std::begin(kTransportAccess), std::end(kTransportAccess), reset.begin() + 6);
        std::copy(std::begin(kTransportKey), std::end(kTransportKey), reset.begin() + 10);
      }
      // No sector opened means authentication failed.
      return any ? kOk : kAuthFailed;
    }
    case 52:
      // Operation 52 is refused on Mifare chips.
      return kWrongCardType;
    default:
      return kUndefined;
  }
}

}  // namespace sim
