// The Bluetooth reader's own side of the bus: the reports of its module
// traffic, the text commands for the module, the pairing codes it shows and
// asks for, and its enciphered open command.
#include <algorithm>
#include <stdexcept>

#include "comm/BusPacket.h"
#include "comm/FirmwareValues.h"
#include "comm/SuperMode.h"
#include "sim/SimUnit.h"

namespace sim {

namespace {

// Subcommands are read from the first data byte and their value from the byte after it: 32
// switches the reports of module traffic, and 33 carries text for the module.
constexpr std::uint8_t kSubReports = 32;
constexpr std::uint8_t kSubModuleText = 33;
// Only this value turns reports on. Any other value in a reports request turns them off.
constexpr std::uint8_t kReportsOn = 189;
constexpr std::size_t kSubCommandAt = kPktData;
constexpr std::size_t kSubValueAt = kPktData + 1;

// The pairing packets: byte 5 the payload length, 6 the command, 7 the mode,
// from 8 the code or the 16-byte block, from 24 the block's key.
constexpr std::size_t kPairingLength = kPktCommand;
constexpr std::size_t kPairingMode = 7;
constexpr std::size_t kPairingCode = 8;
constexpr std::size_t kPairingBlockSize = 16;
constexpr std::size_t kPairingKey = 24;
// The check byte's offset in the packet. Inside the block it is byte 15 (23 − 8), after 15 bytes
// of code and padding.
constexpr std::size_t kPairingCheck = 23;
constexpr std::size_t kPairingEncipheredLength = 33;
constexpr std::int32_t kPairingSteps = 48;
// Mode 0 carries the code as text. Mode 2 enciphers under the session key and then under the
// packet's own key. Any other mode uses only the packet's key.
constexpr std::uint8_t kModePlain = 0;
constexpr std::uint8_t kModeTwice = 2;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

std::vector<Cmd12Answer> SimUnit::BTService(const Packet& request) {
  const std::uint8_t sub = request[kSubCommandAt];
  // A reports request needs a value byte and a trailing byte. A shorter one falls through to the
  // echo at the end.
  if (sub == kSubReports && request.size() > kSubValueAt + 1) {
    const bool on = request[kSubValueAt] == kReportsOn;
    if (on && !btReportsOn_) {
      btReportsOn_ = true;
      // Queued reports keep their order, spaced one gap apart: three of them go out at delay,
      // delay + gap and delay + 2·gap.
      std::uint32_t delay = kBTReportDelayMs;
      for (const auto& [direction, text] : btQueuedReports_) {
        SendBTReport(direction, text, delay);
        delay += kBTReportGapMs;
      }
      // Cleared so that turning reports on again later does not resend them.
      btQueuedReports_.clear();
    } else if (!on) {
      btReportsOn_ = false;
    }
    return {{request[kPktByte4], {kBusCmdKeyed, kSubReports}}};
  }
  if (sub == kSubModuleText) {
    const auto first = request.begin() + kSubValueAt;
    // The text ends at the first zero byte, or before the packet's last byte, which never belongs
    // to the text.
    const auto end = std::find(first, request.end() - 1, 0);
    btModuleCommands_.emplace_back(first, end);
    // The module takes every command; while reports are on the reader tells
    // what went to the module and what came back.
    if (btReportsOn_) {
      // The reply is reported one gap later, so the report of the command always comes before
      // "OK".
      SendBTReport(kSubModuleText, btModuleCommands_.back(), kBTReportDelayMs);
      SendBTReport(kSubReports, "OK", kBTReportDelayMs + kBTReportGapMs);
    }
    return {{request[kPktByte4], {kBusCmdKeyed, kSubModuleText}}};
  }
  // Any other subcommand gets its data bytes back, without the packet's last byte.
  Cmd12Answer echo{request[kPktByte4], {kBusCmdKeyed}};
  echo.body.insert(echo.body.end(), request.begin() + kPktData, request.end() - 1);
  return {echo};
}

// While reports are off, the report waits until BTService turns them on.
void SimUnit::QueueBTReport(std::uint8_t direction, const std::string& text) {
  if (btReportsOn_) {
    SendBTReport(direction, text, kBTReportDelayMs);
  } else {
    btQueuedReports_.emplace_back(direction, text);
  }
}

void SimUnit::SendBTReport(std::uint8_t direction, const std::string& text,
                           std::uint32_t delayMs) {
  if (text.size() + kMinPacketLength + 1 > 255) {
    throw std::invalid_argument("SimUnit: a Bluetooth report longer than a packet");
  }
  // The first byte counts the direction byte plus the text, so "OK" gives 3.
  std::vector<std::uint8_t> body{static_cast<std::uint8_t>(text.size() + 1), direction};
  body.insert(body.end(), text.begin(), text.end());
  SendUnasked(MakePacket(kPtDataBlock, body), delayMs);
}

void SimUnit::ShowBTPairingCode(std::uint8_t mode, const std::string& code,
                                std::uint32_t delayMs) {
  // The length counts the command, the mode and the code's characters. This holds in the
  // enciphered modes too, where the body carries the block and key instead.
  const auto length = static_cast<std::uint8_t>(code.size() + 2);
  std::vector<std::uint8_t> body{length, kBTPairingCode, mode};
  if (mode == kModePlain) {
    const auto bytes = Bytes(code);
    body.insert(body.end(), bytes.begin(), bytes.end());
  } else {
    if (code.size() > kPairingBlockSize) {
      throw std::invalid_argument("SimUnit: a pairing code longer than its block");
    }
    // The code fills the start of the block and random bytes fill the rest: a 6-character code
    // gets 10 random bytes.
    std::array<std::uint8_t, kPairingBlockSize> block{};
    std::copy(code.begin(), code.end(), block.begin());
    FillRandomBytes(block.data() + code.size(), block.size() - code.size());
    SessionKeyArray key{};
    FillRandomBytes(key.data(), key.size());
    // The code table is borrowed for the rest of this branch, around both cipher calls.
    const BorrowedCodeTable table(SessionCodeTable());
    // The session-key layer goes on first and the random key's layer last. TakeBTPairingAnswer
    // removes them in the opposite order.
    if (mode == kModeTwice) {
      EncryptBuffer(SessionKey().data(), block.data(), kSessionKeySize, kPairingBlockSize,
                    kPairingSteps);
    }
    EncryptBuffer(key.data(), block.data(), kSessionKeySize, kPairingBlockSize, kPairingSteps);
    body.insert(body.end(), block.begin(), block.end());
    // The random key follows the block as it is, so the receiving side can remove the outer layer.
    body.insert(body.end(), key.begin(), key.end());
  }
  SendUnasked(MakePacket(kPtDataBlock, body), delayMs);
}

void SimUnit::AskBTPairingCode(std::uint8_t mode, std::uint32_t delayMs) {
  SendUnasked(MakePacket(kPtDataBlock, {2, kBTPairingRequest, mode}), delayMs);
}

void SimUnit::TakeBTPairingAnswer(const Packet& packet) {
  // Packets without a mode byte and a trailing byte, or with a length below 2, are ignored without
  // a record.
  if (packet.size() <= kPairingMode + 1 || packet[kPairingLength] < 2) return;
  const std::uint8_t mode = packet[kPairingMode];
  // The length byte counts the command and mode, so a length of 6 means 4 code bytes.
  const std::size_t count = packet[kPairingLength] - 2u;
  if (mode == kModePlain) {
    // A plain answer must be exactly the code plus one trailing byte: 4 code bytes give 13. Plain
    // answers are always recorded as passing the check.
    if (packet.size() != kPairingCode + count + 1) return;
    const auto first = packet.begin() + kPairingCode;
    btPairingAnswers_.push_back(
        {mode, std::string(first, first + static_cast<std::ptrdiff_t>(count)), true});
    return;
  }
  // The code must be shorter than the block, so it stops before the check byte at block index 15.
  if (packet.size() != kPairingEncipheredLength || count >= kPairingBlockSize) return;
  std::array<std::uint8_t, kPairingBlockSize> block{};
  std::copy_n(packet.begin() + kPairingCode, block.size(), block.begin());
  {
    const BorrowedCodeTable table(SessionCodeTable());
    // The packet's own key comes off first, then the session key in mode 2.
    DecryptBuffer(packet.data() + kPairingKey, block.data(), kSessionKeySize, kPairingBlockSize,
                  kPairingSteps);
    if (mode == kModeTwice) {
      DecryptBuffer(SessionKey().data(), block.data(), kSessionKeySize, kPairingBlockSize,
                    kPairingSteps);
    }
  }
  // The check byte must equal the 8-bit sum of block bytes 0–14, which wraps: 200 + 100 gives 44.
  // The answer is recorded whether or not it passes.
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < kPairingCheck - kPairingCode; ++i) {
    sum = static_cast<std::uint8_t>(sum + block[i]);
  }
  btPairingAnswers_.push_back(
      {mode, std::string(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count)),
       block[kPairingCheck - kPairingCode] == sum});
}

std::vector<Packet> SimUnit::BTOpen(const Packet& packet) {
  // [4, unit, 255, 24, 0, 17, 30, 16 bytes enciphered under the challenge
  // (160 steps): the firmware's open text, then random bytes]; the answer
  // [3, 255, unit, 8, 0, 30, 1 taken or 0 refused, sum].
  std::array<std::uint8_t, kAnswerBlockSize> block{};
  std::copy_n(packet.begin() + kAnswerBlockFirst, kAnswerBlockSize, block.begin());
  // The challenge is adopted before SessionKey() is read for deciphering.
  AdoptChallenge();
  {
    const BorrowedCodeTable table(SessionCodeTable());
    DecryptBuffer(SessionKey().data(), block.data(), kSessionKeySize, kAnswerBlockSize,
                  kLoginAnswerSteps);
  }
  const std::string text = Firmware(kFwBTOpenText);
  // The firmware's open text must begin the block. The bytes after it are not compared. Setting
  // openRefused_ refuses even a matching block.
  const bool good = !openRefused_ && std::equal(text.begin(), text.end(), block.begin());
  // Only accepted opens are recorded, together with memoryRequests_ at that moment.
  if (good) openCommands_.push_back({kBTOpen, 0, 0, memoryRequests_});
  // The answer's second byte is 1 when the open is taken and 0 when it is refused.
  return {MakePacket(kPtShortCommand, {kBTOpen, static_cast<std::uint8_t>(good ? 1 : 0)})};
}

}  // namespace sim
