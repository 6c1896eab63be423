/*
 * Reads a unit's card list and event records one 32-byte record at a time, each asked for by its
 * byte address, and converts between record bytes and TKarta or TPristup entries. ReadCards2015
 * and ReadRecords2015 send RequestBlock on the direct bus link. After a failed block they ask the
 * user whether to go on, then retry the same block, reopening a Bluetooth link first.
 * ReadCardsViaConfigurator reads through ReadUnitBlockCmd27 in configuration mode and may log in
 * again between tries. All three readers move the current progress bar and stop once it reports
 * cancel. PackCard2015 builds a card record from a TKarta, the other way to AddCardFromBytes.
 */
#include "comm/Gatel2015Memory.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/UnitMemory.h"
#include "data/UnitTexts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Utf8.h"

namespace {

using Packet = std::array<std::uint8_t, kPacketBufferSize>;

// Any byte below this ends a text field in TextOf, as does the end mark.
constexpr std::uint8_t kFirstCharacter = 32;
// Two hex digits per ID byte, so 7 ID bytes give 14 digits.
constexpr std::size_t kCardIdDigits = 2 * kCardIdBytes;
// Record and card addresses go out in 4 bytes: counts stay below what fits.
constexpr std::int32_t kMaxRecordIndex =
    (std::numeric_limits<std::int32_t>::max() - kCardsStart2015) / kRecordBytes2015;

// Keeps the low 8 bits: 0x1234 gives 0x34, so shifted values yield one byte each.
std::uint8_t Byte(std::int64_t value) {
  return static_cast<std::uint8_t>(value);
}

// Whether `index` falls inside the bytes the answer actually carried, as PacketHolds judges it.
bool Holds(const Packet& packet, std::size_t index) {
  return PacketHolds(packet.data(), index);
}

// One 32-byte block of a memory (command 27 cards, 23 records) on the direct
// link: [1, A, 255, 12, 0, command, address (4, low first), 32, sum]. False
// when no answer came.
bool RequestBlock(std::uint8_t command, std::int32_t address, std::int64_t at, Packet& answer) {
  Packet request{};
  request[kPktType] = kPtCommand;
  // The unit's bus address goes out as its low byte.
  request[kPktDest] = Byte(address);
  request[kPktSource] = kPcBusAddress;
  request[kPktLength] = Byte(kMemoryData + 1);
  request[kPktByte4] = 0;
  request[kPktCommand] = command;
  // The byte address goes low byte first: card 3 lies at 1024 + 96 = 1120 = 0x460, giving 0x60,
  // 0x04, 0, 0.
  for (int i = 0; i < 4; ++i) request[kMemoryAddress + i] = Byte(at >> (8 * i));
  request[kMemoryCount] = Byte(kRecordBytes2015);
  SendBusPacket(request.data(), kFrameModeAnswer);
  // Only an answer to this command from this address counts, waited for up to kDirectAnswerMs.
  return ReceiveAnswer(command, address, kDirectAnswerMs, answer.data());
}

// The answer carries a whole record inside its packet.
bool HoldsRecord(const Packet& answer) {
  // A packet that claims 32 bytes but ends before its last data byte is rejected here.
  return answer[kMemoryCount] == kRecordBytes2015 &&
         Holds(answer, kMemoryData + kRecordBytes2015 - 1);
}

RecordView2015 RecordOf(const Packet& answer) {
  // A view into `answer`, valid only until the next RequestBlock overwrites that buffer.
  return RecordView2015(answer.data() + kMemoryData, kRecordBytes2015);
}

// A dropped Bluetooth link is opened again with the entry's address.
void ReviveBluetooth(const Gatel2015Entry& entry) {
  // A unit that reports ready keeps its link. Otherwise the link is reopened and readiness is
  // awaited once more, unchecked, so the next block request shows whether it worked.
  if (WaitUnitReady(entry.index)) return;
  CloseBluetoothLink();
  ConnectBluetooth(entry.btAddress);
  WaitUnitReady(entry.index);
}

// Characters up to the first byte below 32 or equal to 255, at most `limit`.
std::string TextOf(RecordView2015 record, std::size_t from, std::size_t limit) {
  std::string text;
  // Stops at the record's end, at `limit` or at the first terminator: from 16 with limit 16 it
  // covers bytes 16-31 at most.
  for (std::size_t i = from; i < record.size() && i < from + limit; ++i) {
    const std::uint8_t c = record[i];
    if (c < kFirstCharacter || c == kEndMark2015) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

// Two uppercase digits per byte, clipped to the record: bytes 0x0A, 0xF3 give "0AF3". A count of 0
// gives an empty string.
std::string HexOf(RecordView2015 record, std::size_t from, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = from; i < record.size() && i < from + count; ++i) {
    text.push_back(kDigits[record[i] >> 4]);
    text.push_back(kDigits[record[i] & 0x0F]);
  }
  return text;
}

// ID bytes an event record carries for the card type of its byte 8.
std::size_t EventIdBytes(std::int32_t cardType) {
  // Card types not listed give 0 ID bytes, so the ID stays empty unless AddRecordFromBytes
  // overrides it by record type.
  switch (cardType) {
    case 1:
    case 4:
    case 35:
      return 4;
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
      return 7;
    case 32:
      return 5;
    case 33:
    case 64:
      return 6;
    case 34:
      return 3;
    default:
      return 0;
  }
}

// -1 marks a character that is no hex digit; PackCard2015 turns such a pair into byte 0.
std::int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::int32_t ReadCards2015(const Gatel2015Entry& entry, std::int32_t count,
                           std::vector<TKarta>& cards) {
  // On direct USB a link error left from earlier is cleared before the first request.
  if (IsDirectUsb()) ClearLinkError();
  // A negative count becomes 0, so nothing is requested and 0 is returned.
  count = std::clamp(count, 0, kMaxRecordIndex);
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, count);

  std::int32_t read = 0;
  MessagePump pump;
  Packet answer{};
  // `i` advances only after a good block, so a failed card is retried at the same address.
  for (std::int32_t i = 0; i < count;) {
    const std::int64_t at = kCardsStart2015 + static_cast<std::int64_t>(kRecordBytes2015) * i;
    bool answered = RequestBlock(kCmdReadMemory, entry.address, at, answer);
    if (answered && Holds(answer, kMemoryCount)) {
      // An answer with no data, or whose first data byte is the end mark, ends the list; `read`
      // then counts only the cards added.
      if (answer[kMemoryCount] == 0) break;
      if (Holds(answer, kMemoryData) && answer[kMemoryData] == kEndMark2015) break;
    }
    // A record cut short would be filled from whatever the buffer held.
    answered = answered && HoldsRecord(answer);
    // If the user declines, the cards read so far stay in `cards` and the read returns
    // kReadCardsStopped.
    if (!answered) {
      if (platform::ShowMessage(kMsgCardReadFailed, platform::MsgKind::Warning,
                                platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
        return kReadCardsStopped;
      }
      if (ConnectionMode == cmBluetooth) ReviveBluetooth(entry);
      // The bar is put back to this read's range and to card i before the retry.
      progress.SetMax(bar, count);
      progress.SetPosition(bar, i);
      continue;
    }
    AddCardFromBytes(cards, RecordOf(answer));
    ++read;
    ++i;
    progress.SetPosition(bar, i);
    // Lets the user interface handle events between blocks, so a Stop press can reach
    // ProgressCancelled.
    pump.Tick();
    // A cancel after the last card still counts as a full read and returns `read`.
    if (ProgressCancelled() && i < count) return kReadCardsStopped;
  }
  return read;
}

bool ReadCardsViaConfigurator(const Gatel2015Entry& entry, std::int32_t count,
                              std::vector<TKarta>& cards, const CardReadAccess& access) {
  count = std::clamp(count, 0, kMaxRecordIndex);
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, count);
  // Configuration mode is entered before the first read and again after each new login.
  EnterConfigMode(entry.address);
  // Bit 0x80 of the login's status selects enciphered block reads.
  bool enciphered = (access.accessStatus & kCardReadEnciphered) != 0;

  std::int32_t read = 0;
  Record2015 record{};
  while (read < count) {
    // For example, card 2 lies at 1024 + 64 = 1088; the clamped count keeps this within 32 bits.
    const std::int32_t at = kCardsStart2015 + kRecordBytes2015 * read;
    bool got = false;
    for (std::int32_t attempt = 0; attempt < kCardReadTries && !got; ++attempt) {
      // A try succeeds only when all 32 bytes came back.
      got = ReadUnitBlockCmd27(entry.address, at, kRecordBytes2015, kRecordBytes2015,
                               enciphered ? kCipherModeEnciphered : 0, record) == kRecordBytes2015;
      platform::ProcessMessages();
    }
    if (!got) {
      // Without stopOnError or a login callback, a card that keeps failing ends the read with
      // false; cards already added stay.
      if (!access.stopOnError || !access.obtainAccess) return false;
      const std::int32_t status = access.obtainAccess();
      // The low 4 bits hold the level gained; below 3 the read is given up.
      if ((status & kCardReadLevelBits) < kCardReadLevel) return false;
      // Without this a unit that keeps failing after each new login would
      // hold the program for good.
      if (ProgressCancelled()) return false;
      // The new login decides encipherment from here on; `read` is unchanged, so the same card is
      // tried again.
      enciphered = (status & kCardReadEnciphered) != 0;
      EnterConfigMode(entry.address);
      continue;
    }
    // A role byte equal to the end mark ends the list as a successful read.
    if (record[kCardRole] == kEndMark2015) return true;
    AddCardFromBytes(cards, record);
    ++read;
    progress.SetPosition(bar, read);
    if (ProgressCancelled() && read < count) return false;
  }
  return true;
}

bool ReadRecords2015(const Gatel2015Entry& entry, std::int32_t memSizeCode,
                     std::vector<TPristup>& records) {
  const std::int32_t total = RecordCount2015(memSizeCode);
  if (IsDirectUsb()) {
    ClearLinkError();
    PurgeLink();
  }
  // Emptied first, so the list holds only this read's records.
  records.clear();
  ProgressChannel& progress = CurrentProgress();
  const ProgressBar bar = ProgressBarInUse();
  progress.SetPosition(bar, 0);
  progress.SetMax(bar, total);

  MessagePump pump;
  Packet answer{};
  for (std::int32_t i = 0; i < total;) {
    // Event records start at byte 0: record 5 lies at 160.
    const std::int64_t at = static_cast<std::int64_t>(kRecordBytes2015) * i;
    // A record cut short would be filled from whatever the buffer held.
    if (!RequestBlock(kBusCmdReadRecords, entry.address, at, answer) || !HoldsRecord(answer)) {
      const std::string question =
          kMsgRecordReadFailed1 + std::to_string(at) + kMsgRecordReadFailed2;
      if (platform::ShowMessage(question, platform::MsgKind::Warning,
                                platform::mbYes | platform::mbNo) != platform::ModalResult::mrYes) {
        return false;
      }
      // On direct USB the error is cleared and stale bytes purged before the retry; on Bluetooth
      // the link is revived.
      if (IsDirectUsb()) {
        ClearLinkError();
        PurgeLink();
      } else if (ConnectionMode == cmBluetooth) {
        ReviveBluetooth(entry);
      }
      progress.SetMax(bar, total);
      progress.SetPosition(bar, i);
      continue;
    }
    // Empty records are skipped but still counted in `i`, so the whole memory is walked.
    if (answer[kMemoryData] != kEndMark2015) AddRecordFromBytes(records, RecordOf(answer));
    ++i;
    progress.SetPosition(bar, i);
    pump.Tick();
    if (ProgressCancelled() && i < total) return false;
  }
  return true;
}

namespace {

// The card writer stores an open time (-2) as its low 16 bits; read as a
// plain count it would become 24:00 and the card would never be valid.
std::int32_t CardMinutes(RecordView2015 record, std::size_t at) {
  // Two bytes, low first: 0x1E, 0x02 give 0x021E = 542 minutes.
  const std::int32_t minutes = record[at] | record[at + 1] << 8;
  return minutes == kOpenTimeStored ? kTimeLeftOpen : minutes;
}

}  // namespace

void AddCardFromBytes(std::vector<TKarta>& cards, RecordView2015 record) {
  TKarta& card = cards.emplace_back();
  card.Role = record[kCardRole];
  card.Dny = record[kCardDays];
  card.PlatnostOd = CardMinutes(record, kCardValidFrom);
  card.PlatnostDo = CardMinutes(record, kCardValidTo);
  card.TypKarty = record[kCardType];
  // The type byte (6) and ID bytes 7-13 are handed to CardIdToHex together as one 8-byte span.
  card.ID = CardIdToHex(record.subspan(kCardType, 1 + kCardIdBytes));
  card.Volba1 = record[kCardOption1];
  card.Volba2 = record[kCardOption2];
  // Name bytes 16-31, ending at a control byte or 0xFF.
  card.Jmeno = TextOf(record, kCardName, kCardNameBytes);
}

void AddRecordFromBytes(std::vector<TPristup>& records, RecordView2015 record) {
  TPristup& entry = records.emplace_back();
  const std::int32_t type = record[kEventType];
  const std::int32_t cardType = record[kEventCardType];
  entry.TypZaznamu = type;
  entry.Ctecka = record[kEventReader];
  entry.Cas = RecordDateTime(record);
  entry.TypKarty = cardType;

  // By default the ID starts at byte 9 with a length set by the card type; some record types
  // replace both.
  std::size_t idFrom = kEventId;
  std::size_t idBytes = EventIdBytes(cardType);
  if (type >= kEventWiegandRawFirst && type <= kEventWiegandRawLast) {
    // Types 48-63 carry (type - 48) ID bytes: type 52 gives bytes 9-12.
    idBytes = static_cast<std::size_t>(type - kEventWiegandRawFirst);
  } else if (type == kEventStart) {
    // A start record takes 5 bytes from byte 8, the card-type byte included.
    idFrom = kEventCardType;
    idBytes = 5;
  } else if (type == kEventUsb || type == kEventVorlen) {
    idFrom = kEventCardType;
    idBytes = 1;
  } else if (type == kEventFailure) {
    idFrom = kEventCardType;
    idBytes = 2;
  }
  entry.ID = HexOf(record, idFrom, idBytes);

  switch (type) {
    case kEventData:
      // Byte 8 gives how many data bytes follow, capped at 23: a 5 there gives the hex of bytes
      // 9-13.
      entry.Jmeno =
          HexOf(record, kEventId, std::min<std::size_t>(record[kEventCardType], kEventDataBytes));
      break;
    case kEventText:
      // Up to 24 characters from byte 8 onward.
      entry.Jmeno = TextOf(record, kEventCardType, kEventTextBytes);
      break;
    case kEventUsb:
    case kEventVorlen:
    case kEventLeave:
    case kEventBluetooth:
    case kEventFailure:
      // These types keep their name only from byte 18 on, 14 bytes at most.
      entry.Jmeno = TextOf(record, kEventShortName, kEventShortNameBytes);
      break;
    default:
      entry.Jmeno = TextOf(record, kEventName, kEventNameBytes);
      break;
  }
}

Record2015 PackCard2015(const TKarta& card) {
  Record2015 record{};
  record[kCardRole] = Byte(card.Role);
  record[kCardDays] = card.Dny;
  // Minutes go low byte first, so -2 is stored as 0xFE, 0xFF, the 0xFFFE that CardMinutes maps
  // back.
  record[kCardValidFrom] = Byte(card.PlatnostOd);
  record[kCardValidFrom + 1] = Byte(card.PlatnostOd >> 8);
  record[kCardValidTo] = Byte(card.PlatnostDo);
  record[kCardValidTo + 1] = Byte(card.PlatnostDo >> 8);

  std::string id = card.ID.substr(0, kCardIdDigits);
  // The raw Wiegand type is recomputed from the cut ID: "A1B2C3" gives 48 + 3 = 51. An odd length
  // rounds down.
  const std::int32_t type = card.TypKarty == kCardTypeWiegandRaw
                                ? kCardTypeWiegandRaw + static_cast<std::int32_t>(id.size() / 2)
                                : card.TypKarty;
  record[kCardType] = Byte(type);
  // Short IDs are padded with F: "A1B2" becomes "A1B2FFFFFFFFFF".
  id.resize(kCardIdDigits, 'F');
  for (std::size_t i = 0; i < kCardIdBytes; ++i) {
    const std::int32_t high = HexValue(id[2 * i]);
    const std::int32_t low = HexValue(id[2 * i + 1]);
    // A pair with a non-hex character gives byte 0.
    record[kCardId + i] = high < 0 || low < 0 ? 0 : Byte(high << 4 | low);
  }
  record[kCardOption1] = 0;
  record[kCardOption2] = 0;

  // Prefilled with the end mark, so a short name is followed by 0xFF bytes that TextOf stops at.
  std::fill_n(record.begin() + kCardName, kCardNameBytes, kEndMark2015);
  const std::string_view name = platform::Utf8Prefix(card.Jmeno, kCardNameBytes);
  std::copy(name.begin(), name.end(), record.begin() + kCardName);
  return record;
}
