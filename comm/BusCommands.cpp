/*
 * Builds unit commands as bus packets, wraps each in a configurator frame with BuildBusFrame,
 * sends it with SendFrame and waits for the unit through the configurator's waits (WaitBusAck,
 * WaitBusReply, WaitCheckedReply). Answers pass IsSound first, so a garbled packet is waited past
 * rather than taken as the reply. Commands that may be repeated go through TriedPacket, which
 * resends up to kBusCommandTries times. The command-12 family fills the head of a caller's frame
 * and copies the answer back over it. LineShortFlag decides between brLineShort and brNoAnswer,
 * and FTErrorText tells whether a write failed.
 */
#include "comm/BusCommands.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/FirmwareValues.h"
#include "comm/Link.h"
#include "data/UnitTexts.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/Utf8.h"

namespace {

using platform::MsgKind;
using Frame = std::array<std::uint8_t, kFrameBufferSize>;
using Answer = std::array<std::uint8_t, kFrameBufferSize>;

// Keeps the low 8 bits, so Byte(300) is 44.
std::uint8_t Byte(std::int64_t value) {
  return static_cast<std::uint8_t>(value);
}

// The packet starts after the frame head, which BuildBusFrame fills.
std::uint8_t* PacketOf(std::span<std::uint8_t> frame) {
  return frame.data() + kFrameHeaderBusPacket;
}

// A frame carrying `packet`, whose last byte is the place of its checksum.
Frame FrameFor(std::initializer_list<std::uint8_t> packet, std::int32_t mode) {
  // Zeroed so that unused bytes and the checksum place are 0 before the sum is taken.
  Frame frame{};
  std::copy(packet.begin(), packet.end(), frame.begin() + kFrameHeaderBusPacket);
  // The length becomes the count of listed bytes, and the listed length byte is overwritten. For
  // example, {1, id, 255, 7, 0, cmd, 0} gives L = 7, with the checksum in packet byte 6. A failed
  // build is not reported.
  BuildBusFrame(frame, mode, packet.size());
  return frame;
}

BusResult NoAnswerResult() {
  // Only TriedPacket clears LineShortFlag before its tries; the other callers read it as it
  // stands.
  return LineShortFlag ? brLineShort : brNoAnswer;
}

// True when `index` is a byte of the packet before its checksum.
bool Holds(const std::uint8_t* packet, std::size_t index) {
  // Byte L - 1 is the checksum, so for L = 9, index 7 holds and index 8 does not.
  return index + 1 < packet[kPktLength];
}

// The waits pass on what the configurator hands over as it is; a packet whose
// length byte and checksum disagree was garbled and is not the unit's answer.
bool IsSound(const std::uint8_t* packet) {
  const std::size_t length = packet[kPktLength];
  // Rejects a length below 7 as well as a mismatched sum, so the index length - 1 never falls into
  // the header.
  return length >= kMinPacketLength && packet[length - 1] == BusChecksum(packet, length - 1);
}

// Runs `wait` (with the milliseconds left) until it brings a sound packet or
// the time is up.
template <typename Wait>
bool WaitSound(std::int32_t timeoutMs, std::uint8_t* packet, Wait wait) {
  // The whole wait shares one deadline. For example, with 200 ms and a garbled packet after 50 ms,
  // the next wait gets only the 150 ms left.
  const std::uint32_t start = platform::TickCount();
  std::int32_t left = timeoutMs;
  while (wait(left, packet)) {
    if (IsSound(packet)) return true;
    left = timeoutMs - static_cast<std::int32_t>(platform::MillisecondsSince(start));
    if (left <= 0) break;
  }
  return false;
}

bool AwaitAck(std::int32_t command, std::int32_t unitId, std::int32_t timeoutMs,
              std::uint8_t* packet, bool sendReady) {
  // sendReady is passed through to WaitBusAck unchanged.
  return WaitSound(timeoutMs, packet, [&](std::int32_t left, std::uint8_t* p) {
    return WaitBusAck(command, unitId, left, p, sendReady);
  });
}

bool AwaitReply(std::int32_t type, std::int32_t unitId, std::int32_t timeoutMs,
                std::uint8_t* packet) {
  return WaitSound(timeoutMs, packet, [&](std::int32_t left, std::uint8_t* p) {
    return WaitBusReply(type, unitId, left, p);
  });
}

// Up to 5 tries of the packet, each waiting for the unit's answer to
// `command` (0: any); `decide` turns an answer into the result, or into
// nothing to try again.
template <typename Decide>
BusResult TriedPacket(const Frame& frame, std::int32_t unitId, std::int32_t command,
                      Decide decide) {
  // The link error is cleared before the check, so only the current state of the link decides
  // brLinkClosed.
  ClearLinkError();
  if (!IsLinkOk()) return brLinkClosed;
  LineShortFlag = false;
  Answer answer{};
  for (std::int32_t attempt = 0; attempt < kBusCommandTries; ++attempt) {
    SendFrame(frame.data());
    // A try that brings no sound answer within kUnitAnswerMs resends the frame.
    if (!AwaitAck(command, unitId, kUnitAnswerMs, answer.data(), true)) continue;
    // An answer for which decide returns nothing counts as a spent try, and the frame goes again.
    if (const std::optional<BusResult> result = decide(answer)) return *result;
  }
  return NoAnswerResult();
}

// Sends the start-configuration packet until the unit takes or refuses it.
BusResult StartConfiguration(const Frame& frame, std::int32_t unitId) {
  // Command 0 accepts any answer. Codes other than password-required and done lead to another try.
  return TriedPacket(frame, unitId, 0, [](const Answer& answer) -> std::optional<BusResult> {
    if (answer[kPktCommand] == kAnswerPasswordRequired) return brPasswordRequired;
    if (answer[kPktCommand] == kAnswerDone) return brOK;
    return std::nullopt;
  });
}

// Up to 5 tries of the packet, each waiting for the answer "done".
BusResult TriedCommand(const Frame& frame, std::int32_t unitId) {
  // The wait already filters on kAnswerDone, so any answer that arrives means brOK.
  return TriedPacket(frame, unitId, kAnswerDone,
                     [](const Answer&) -> std::optional<BusResult> { return brOK; });
}

bool ShortCommand(std::int32_t unitId, std::int32_t command, std::int32_t parameter, bool checked) {
  ClearLinkError();
  if (!IsLinkOk()) return false;
  // An 8-byte short packet: the command sits in both byte 4 and byte 5, and the parameter in byte
  // 6.
  Frame frame = FrameFor({kPtShortCommand, Byte(unitId), kPcBusAddress, 8, Byte(command),
                          Byte(command), Byte(parameter), 0},
                         kFrameModeShort);
  Answer reply{};
  for (std::int32_t attempt = 0; attempt < kBusCommandTries; ++attempt) {
    SendFrame(frame.data());
    // The checked wait receives the sent packet itself; the unchecked one waits for the
    // configurator's kReplySent. Each wait gets kPacketSentMs.
    const bool confirmed = checked ? WaitCheckedReply(kPacketSentMs, PacketOf(frame))
                                   : WaitConfiguratorReply(kReplySent, kPacketSentMs, reply.data());
    if (confirmed) return true;
  }
  return false;
}

std::int32_t TypeOf(const std::uint8_t* answer) {
  // Low byte first: a low byte of 0x34 and a high byte of 0x12 give 0x1234.
  return answer[kTypeAnswerLow] | answer[kTypeAnswerHigh] << 8;
}

// The identifier of a kind, for codes past the table its hex digits.
std::string DeviceTypeIdText(std::int32_t code) {
  // Codes outside the table, negatives included, are shown as four hex digits.
  if (code >= 0 && code < kDeviceTypeCount) return DeviceTypeIds[code];
  return platform::IntToHex(code, 4);
}

// Fills the head of a command-12 request in `frame` and sends it once.
bool SendKeyedRequest(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t key2) {
  ClearLinkError();
  // The frame must reach the length byte before that byte can be read.
  if (frame.size() <= kFrameHeaderBusPacket + kPktLength) return false;
  std::uint8_t* packet = PacketOf(frame);
  // The caller supplies the length and the data, so the length is checked against the frame before
  // anything is written.
  const std::size_t length = packet[kPktLength];
  if (length < kMinPacketLength || length > kMaxFramedPacketLength ||
      kFrameHeaderBusPacket + length > frame.size()) {
    return false;
  }
  packet[kPktType] = kPtCommand;
  packet[kPktDest] = Byte(unitId);
  packet[kPktSource] = kPcBusAddress;
  // Byte 4 carries key2; the SendCmd12 and SendCmd12Keyed callers pass 0 here.
  packet[kPktByte4] = Byte(key2);
  packet[kPktCommand] = kBusCmdKeyed;
  // The frame is sent once, with no retry and no wait.
  BuildBusFrame(frame, kFrameModePlain, length);
  SendFrame(frame.data());
  return true;
}

// The answer replaces the request from byte 0 of the caller's buffer.
bool CopyAnswer(std::span<std::uint8_t> frame, const std::uint8_t* answer) {
  // Copies the whole answer packet to byte 0, so the caller's buffer then holds the packet without
  // a frame head. An answer longer than the buffer leaves the buffer untouched and returns false.
  const std::size_t length = answer[kPktLength];
  if (length > frame.size()) return false;
  std::memcpy(frame.data(), answer, length);
  return true;
}

// Looks for the answer `accepts` wants in short slices until `timeoutMs`
// after the send.
template <typename Accepts>
bool AwaitKeyedAnswer(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t timeoutMs,
                      Accepts accepts) {
  const std::uint32_t start = platform::TickCount();
  Answer answer{};
  // A negative timeout is treated as 0, so no slice is waited at all.
  while (platform::MillisecondsSince(start) < static_cast<std::uint32_t>(std::max(timeoutMs, 0))) {
    // Waits in kKeyedSliceMs slices without the ready signal. Answers that accepts turns down are
    // dropped, and the wait goes on until the deadline.
    if (AwaitAck(kBusCmdKeyed, unitId, kKeyedSliceMs, answer.data(), false) &&
        accepts(answer.data())) {
      return CopyAnswer(frame, answer.data());
    }
  }
  return false;
}

bool KeyMatches(const std::uint8_t* answer, std::int32_t key, bool zeroIsAny) {
  // A zero key is a wildcard only when the caller allows it.
  if (key == 0 && zeroIsAny) return true;
  // Byte 6 must lie before the checksum. A key above 255 never matches.
  return Holds(answer, kPktData) && answer[kPktData] == key;
}

using platform::ShowError;

void ShowInformation(const std::string& text) {
  platform::ShowMessage(text, MsgKind::Information, platform::mbOK);
}

}  // namespace

BusResult EnterConfigMode(std::int32_t unitId) {
  // The two guard bytes come from the firmware values and follow the start command.
  const auto guard = Firmware(kFwConfigGuard);
  return StartConfiguration(FrameFor({kPtCommand, Byte(unitId), kPcBusAddress, 9, 0,
                                      kBusCmdStartConfig, guard[0], guard[1], 0},
                                     kFrameModeAnswer),
                            unitId);
}

BusResult EnterConfigModeWithPassword(std::int32_t unitId, const std::string& password) {
  // Capping at kMaxPasswordBytes keeps the length within kMaxFramedPacketLength.
  const std::string_view bytes = platform::Utf8Prefix(password, kMaxPasswordBytes);
  // Eight head bytes, the password, a zero byte and the checksum. For example, "abc" gives 3 + 10
  // = 13 bytes.
  const std::size_t length = bytes.size() + 10;
  Frame frame{};
  std::uint8_t* packet = PacketOf(frame);
  const auto guard = Firmware(kFwConfigGuard);
  const std::uint8_t head[] = {kPtCommand, Byte(unitId),       kPcBusAddress, Byte(length),
                               0,          kBusCmdStartConfig, guard[0],      guard[1]};
  std::memcpy(packet, head, sizeof head);
  std::memcpy(packet + sizeof head, bytes.data(), bytes.size());
  packet[sizeof head + bytes.size()] = 0;  // the unit reads the password up to a zero byte
  BuildBusFrame(frame, kFrameModeAnswer, length);
  return StartConfiguration(frame, unitId);
}

BusResult LeaveConfigMode(std::int32_t unitId) {
  // Sent through TriedCommand: up to five tries, each waiting for "done".
  return TriedCommand(FrameFor({kPtCommand, Byte(unitId), kPcBusAddress, 7, 0, kBusCmdEndConfig, 0},
                               kFrameModeAnswer),
                      unitId);
}

bool SendBusCommand(std::int32_t unitId, std::int32_t command, std::int32_t parameter) {
  return ShortCommand(unitId, command, parameter, false);
}

bool SendBusCommandChecked(std::int32_t unitId, std::int32_t command, std::int32_t parameter) {
  return ShortCommand(unitId, command, parameter, true);
}

std::int32_t ReadUnitType(std::int32_t unitId) {
  ClearLinkError();
  // A single send, with no retries.
  const Frame frame = FrameFor({kPtCommand, Byte(unitId), kPcBusAddress, 7, 0, kBusCmdReadType, 0},
                               kFrameModeAnswer);
  SendFrame(frame.data());
  Answer answer{};
  // The int carries either the type or a BusResult code, so callers must tell the two apart.
  if (!AwaitAck(kAnswerType, unitId, kUnitAnswerMs, answer.data(), true)) return NoAnswerResult();
  // Needs both type bytes before the checksum.
  if (!Holds(answer.data(), kTypeAnswerHigh)) return brBadAnswer;
  return TypeOf(answer.data());
}

BusResult ReadUnitVersion(std::int32_t unitId, std::int32_t& day, std::int32_t& month,
                          std::int32_t& year) {
  // Zeroed first, so every failure leaves the outputs at 0.
  day = month = year = 0;
  ClearLinkError();
  const Frame frame = FrameFor(
      {kPtCommand, Byte(unitId), kPcBusAddress, 7, 0, kBusCmdReadVersion, 0}, kFrameModeAnswer);
  SendFrame(frame.data());
  Answer answer{};
  // The loop runs from 0 to kMaxSkippedAnswers inclusive, so up to 33 answers are read. Each
  // answer restarts the full kUnitAnswerMs wait.
  for (std::int32_t skipped = 0; skipped <= kMaxSkippedAnswers; ++skipped) {
    if (!AwaitReply(kPtAnswer, unitId, kUnitAnswerMs, answer.data())) return NoAnswerResult();
    if (answer[kPktCommand] == kAnswerRefused) return brBadAnswer;
    if (answer[kPktCommand] != kAnswerVersion) continue;
    // The day is the last of bytes 7 to 9, so checking it covers the month and the year too.
    if (!Holds(answer.data(), kVersionDay)) return brBadAnswer;
    day = answer[kVersionDay];
    month = answer[kVersionMonth];
    // A year byte of 24 gives 2024.
    year = answer[kVersionYear] + kUnitYearBase;
    return brOK;
  }
  return brBadAnswer;
}

UnitClock ReadUnitClock(std::int32_t unitId) {
  UnitClock clock;
  ClearLinkError();
  const Frame frame = FrameFor({kPtClock, Byte(unitId), kPcBusAddress, 9, 0, kBusCmdClock, 0, 0, 0},
                               kFrameModePlain);
  SendFrame(frame.data());
  Answer answer{};
  // The pointer is taken once; it stays valid because each answer is written into the same buffer.
  const std::uint8_t* bcd = answer.data() + kClockFirst;
  for (std::int32_t skipped = 0; skipped <= kMaxSkippedAnswers; ++skipped) {
    if (!AwaitReply(kPtClock, unitId, kUnitAnswerMs, answer.data())) break;
    // An answer is skipped unless it holds all seven BCD bytes before the checksum, echoes command
    // 11, has 0 in byte 6 and reports at least seven bytes. The clock then stays default, with
    // year 0.
    if (!Holds(answer.data(), kClockFirst + kClockByteCount - 1) ||
        answer[kPktCommand] != kBusCmdClock || answer[kPktData] != 0 ||
        answer[kClockCount] < kClockByteCount) {
      continue;
    }
    clock = UnitClockFromBcd(bcd);
    break;
  }
  return clock;
}

UnitClock UnitClockFromBcd(const std::uint8_t* bcd) {
  UnitClock clock;
  clock.seconds = BcdToByte(bcd[0]);
  clock.minutes = BcdToByte(bcd[1]);
  clock.hours = BcdToByte(bcd[2]);
  clock.day = BcdToByte(bcd[3]);
  clock.weekday = BcdToByte(bcd[4]);
  clock.month = BcdToByte(bcd[5]);
  // Each packed BCD byte holds two decimal digits. For example, 0x24 gives 24, and the year
  // becomes 2024.
  clock.year = BcdToByte(bcd[6]) + kUnitYearBase;
  return clock;
}

bool CheckUnitTypeAndVersion(std::int32_t unitId, std::int32_t expectedType,
                             const std::string& typeName) {
  if (!CheckSelectedHardware(cmConfigurator)) return false;
  ClearLinkError();
  if (!IsLinkOk()) {
    ShowError(kMsgConfiguratorUnusable);
    return false;
  }
  // The configurator is purged, reset and given its bus address before the query; the query is not
  // tried if either step fails.
  PurgeLink();
  if (ResetConfigurator() != brOK || SetConfiguratorID(kConfiguratorBusAddress) != brOK) {
    ShowError("USB konfigurátor neodpovídá, zkuste to znovu");
    return false;
  }
  SwitchConfiguratorMode(kConfiguratorModeTypeCheck, false);

  const Frame frame = FrameFor({kPtCommand, Byte(unitId), kPcBusAddress, 7, 0, kBusCmdReadType, 0},
                               kFrameModeAnswer);
  Answer answer{};
  std::vector<std::int32_t> types;
  // Resends until one usable answer arrives. An answer too short to hold the type costs a try.
  for (std::int32_t attempt = 0; attempt < kBusCommandTries && types.empty(); ++attempt) {
    SendFrame(frame.data());
    if (AwaitAck(kAnswerType, unitId, kUnitAnswerMs, answer.data(), true) &&
        Holds(answer.data(), kTypeAnswerHigh)) {
      types.push_back(TypeOf(answer.data()));
    }
  }
  // Several units at one address all answer the one query.
  for (std::int32_t more = 1; !types.empty() && more < kMaxSharedAnswers; ++more) {
    // The first answer counts as one, so at most 15 more are collected. Each gets kSharedAnswerMs,
    // and the first silence ends the collection.
    if (!AwaitAck(kAnswerType, unitId, kSharedAnswerMs, answer.data(), true)) break;
    if (Holds(answer.data(), kTypeAnswerHigh)) types.push_back(TypeOf(answer.data()));
  }
  SwitchConfiguratorMode(kConfiguratorModeNormal, false);

  const std::string idText = std::to_string(unitId);
  const std::string noAnswer = "Zařízení s číslem " + idText + " neodpovídá";
  if (types.empty()) {
    ShowError(noAnswer);
    return false;
  }
  if (types.size() > 1) {
    std::string text = std::to_string(types.size()) + " zařízení se stejným ID (" + idText + ")";
    for (const std::int32_t type : types) text += "\r\n" + DeviceTypeName(type);
    ShowError(text);
    return false;
  }
  if (types[0] != expectedType) {
    ShowError("Zařízení není typ " + typeName + ". DType=" + DeviceTypeIdText(types[0]));
    return false;
  }
  std::int32_t day = 0;
  std::int32_t month = 0;
  std::int32_t year = 0;
  // The version is read only after exactly one unit of the expected type has answered.
  // brLinkClosed and brNoAnswer fall to the no-answer message.
  switch (ReadUnitVersion(unitId, day, month, year)) {
    case brOK:
      ShowInformation("Zařízení typu " + typeName + "\r\nVerze: " + std::to_string(day) + "." +
                      std::to_string(month) + "." + std::to_string(year));
      return true;
    case brBadAnswer:
      ShowInformation("Zařízení typu " + typeName + ",\r\nNepodporuje verze nebo chyba");
      return false;
    case brLineShort:
      ShowInformation("Zkrat na lince D");
      return false;
    default:
      ShowError(noAnswer);
      return false;
  }
}

bool ResetUnit(std::int32_t unitId) {
  ClearLinkError();
  const Frame frame =
      FrameFor({kPtCommand, Byte(unitId), kPcBusAddress, 7, 0, kBusCmdReset, 0}, kFrameModeAnswer);
  SendFrame(frame.data());
  Answer answer{};
  // A single send, waiting kResetAnswerMs for "done".
  return AwaitAck(kAnswerDone, unitId, kResetAnswerMs, answer.data(), true);
}

bool ChangeUnitAddress(std::int32_t oldId, std::int32_t newId) {
  ClearLinkError();
  std::uint8_t packet[] = {kPtCommand, Byte(oldId), kPcBusAddress, 8, 0, kBusCmdChangeAddress,
                           Byte(newId), 0};
  // The packet goes through SendConfiguratorFrame, and a failed send returns false without any
  // wait.
  if (!SendConfiguratorFrame(packet, kFrameModeAnswer)) return false;
  const std::uint32_t start = platform::TickCount();
  Answer answer{};
  for (;;) {
    const std::int32_t left =
        kAddressChangeAnswerMs - static_cast<std::int32_t>(platform::MillisecondsSince(start));
    // The time left is worked out again on every pass. Answers from oldId with other codes are
    // ignored until the kAddressChangeAnswerMs deadline.
    if (left <= 0 || !WaitBusReply(kPtAnswer, oldId, left, answer.data())) return false;
    if (answer[kPktCommand] == kAnswerDone) return true;
  }
}

bool SendCmd12(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t answerCode,
               std::int32_t timeoutMs) {
  if (!SendKeyedRequest(frame, unitId, 0)) return false;
  Answer answer{};
  // Waits once for an answer carrying answerCode, with no key check. On a timeout, the frame keeps
  // the filled request.
  if (!AwaitAck(answerCode, unitId, timeoutMs, answer.data(), false)) return false;
  return CopyAnswer(frame, answer.data());
}

bool SendCmd12Keyed(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t key,
                    std::int32_t timeoutMs) {
  // Byte 4 is sent as 0, and only byte 6 is matched, with 0 accepting any answer.
  if (!SendKeyedRequest(frame, unitId, 0)) return false;
  return AwaitKeyedAnswer(frame, unitId, timeoutMs,
                          [&](const std::uint8_t* a) { return KeyMatches(a, key, true); });
}

bool SendCmd12Keyed2(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t key,
                     std::int32_t timeoutMs, std::int32_t key2) {
  if (!SendKeyedRequest(frame, unitId, key2)) return false;
  return AwaitKeyedAnswer(frame, unitId, timeoutMs, [&](const std::uint8_t* a) {
    // Byte 4 must echo key2, and key 0 must appear literally in byte 6.
    return KeyMatches(a, key, false) && a[kPktByte4] == key2;
  });
}

bool SendCmd12Keyed3(std::span<std::uint8_t> frame, std::int32_t unitId, std::int32_t key,
                     std::int32_t timeoutMs, std::int32_t key2) {
  if (!SendKeyedRequest(frame, unitId, key2)) return false;
  return AwaitKeyedAnswer(frame, unitId, timeoutMs, [&](const std::uint8_t* a) {
    // The same as Keyed2, except that key 0 accepts any byte 6.
    return KeyMatches(a, key, true) && a[kPktByte4] == key2;
  });
}

bool SendCmd39(std::int32_t unitId, std::uint32_t value) {
  ClearLinkError();
  const Frame frame =
      FrameFor({kPtCommand, Byte(unitId), kPcBusAddress, 12, 0, kBusCmdValue, Byte(value),
                Byte(value >> 8), Byte(value >> 16), Byte(value >> 24), 0, 0},
               kFrameModePlain);
  SendFrame(frame.data());
  Answer answer{};
  // The wait is for answer code 39 itself, for up to kValueAnswerMs.
  return AwaitAck(kBusCmdValue, unitId, kValueAnswerMs, answer.data(), true);
}

BusResult ClearUnitCodeTable(std::int32_t unitId) {
  return TriedCommand(
      FrameFor({kPtCommand, Byte(unitId), kPcBusAddress, 7, 0, kBusCmdClearCodeTable, 0},
               kFrameModeAnswer),
      unitId);
}

std::int32_t SumBytes(const std::uint8_t* buffer, std::size_t count) {
  std::int32_t sum = 0;
  // The result is not truncated; BusChecksum is the 8-bit form.
  for (std::size_t i = 0; i < count; ++i) sum += buffer[i];
  return sum;
}

bool BuildBusFrame(std::span<std::uint8_t> frame, std::int32_t mode, std::size_t length) {
  // The range check keeps frame[1], which is L plus the head, within one byte.
  if (length < kMinPacketLength || length > kMaxFramedPacketLength ||
      kFrameHeaderBusPacket + length > frame.size()) {
    return false;
  }
  frame[0] = kFrameBusPacket;
  frame[1] = Byte(length + kFrameHeaderBusPacket);
  frame[2] = kBusPacketFrameTag;
  frame[3] = Byte(mode);
  std::uint8_t* packet = PacketOf(frame);
  // The length byte is written before SetBusChecksum, which reads it to find the checksum place.
  packet[kPktLength] = Byte(length);
  SetBusChecksum(packet);
  return true;
}

bool AddFrameChecksum(std::span<std::uint8_t> frame) {
  if (frame.size() <= kFrameHeaderBusPacket + kPktLength) return false;
  std::uint8_t* packet = PacketOf(frame);
  const std::size_t length = packet[kPktLength];
  // Unlike BuildBusFrame, this does not check the upper length limit; the packet only has to fit
  // the frame.
  if (length < kMinPacketLength || kFrameHeaderBusPacket + length > frame.size()) return false;
  SetBusChecksum(packet);
  return true;
}

bool SendDataFrame(std::span<std::uint8_t> packet, std::int32_t mode) {
  if (packet.size() <= kPktLength) return false;
  const std::size_t length = packet[kPktLength];
  if (length < kMinPacketLength || length > kMaxFramedPacketLength || length > packet.size()) {
    return false;
  }
  // The checksum is written into the caller's packet as well as the copy.
  SetBusChecksum(packet.data());
  Frame frame{};
  std::copy_n(packet.begin(), length, frame.begin() + kFrameHeaderBusPacket);
  BuildBusFrame(frame, mode, length);
  SendFrame(frame.data());
  // Success is read from FTErrorText after the send. This function does not clear that text first.
  return FTErrorText.empty();
}
