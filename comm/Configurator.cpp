/*
 * Reads the configurator's replies and builds every wait and configurator command on them.
 * ReadReply reads one reply in one of two modes: binary, a code byte plus the payload that
 * ReplyShapeOf gives, or hex text when HexTextMode is 1 and units answer with no configurator in
 * between. WaitConfiguratorReply polls ReadReply for one reply code. The bus waits (WaitBusReply,
 * WaitBusAck, WaitBusReplyPolled) run through RunBusWait and TakeBusReply, which acknowledge
 * packets, send ready frames and move their deadline on busy notices. LineShortFlag is shared
 * state: NoteLineState sets it during the waits, and NoAnswerResult reads it afterwards.
 */
#include "comm/Configurator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/BusPacket.h"
#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"

// Cleared at the start of RunBusWait and WaitCheckedReply, so a short reported in an earlier wait
// does not colour a later result.
bool LineShortFlag = false;

namespace {

using platform::MsgKind;

// The pause lets the rest of an unknown reply arrive. The drain cap of 1023 plus the code byte
// fills exactly the 1024-byte reply buffer.
constexpr std::int32_t kUnknownReplySettleMs = 100;
constexpr std::int32_t kUnknownReplyDrainMax = 1023;
constexpr std::int32_t kHexLineTimeoutMs = 200;
// Size of the scrap buffer that flushes a rejected hex line.
constexpr std::int32_t kHexDiscardMax = 1024;
// Each try waits 100 ms for the sent notice, so a frame that is never confirmed costs about 500
// ms.
constexpr std::int32_t kFrameSendTries = 5;
constexpr std::int32_t kFrameSentTimeoutMs = 100;
constexpr std::int32_t kConfiguratorAnswerMs = 50;
constexpr std::int32_t kResetSettleMs = 50;
constexpr std::int32_t kReadDataTimeoutMs = 20;
constexpr std::int32_t kLineInfoTimeoutMs = 100;
constexpr std::int32_t kLateCode4RestartMs = 20;  // a late configurator ready notice buys this much
constexpr std::int32_t kReadyMinTimeoutMs = 5;    // shorter waits do not announce readiness

// The unsigned subtraction survives a wrap of the tick counter: start 0xFFFFFFF0 and now 0x10 give
// 0x20, so 32 ms.
std::int32_t ElapsedSince(std::uint32_t start) {
  return static_cast<std::int32_t>(platform::TickCount() - start);
}

// Byte 1 of every frame is its total length, here 2.
void SendShortFrame(std::uint8_t kind) {
  const std::uint8_t frame[] = {kind, 2};
  SendFrame(frame);
}

// In hex mode no configurator sits on the link, so the ready, acknowledgement and poll frames are
// skipped on most paths.
bool HexMode() {
  return HexTextMode == 1;
}

// Lets the command fully leave before a wait starts its clock. A latched FT error makes the queue
// count read 0, which also ends the loop.
void WaitTransmitQueueEmpty() {
  while (FTErrorText.empty() && GetFTTxQueueCount(FTHandle) > 0) platform::Sleep(1);
}

// A code-17 reply whose first five data bytes are zero reports line D
// shorted; any other real reply but the bus-free notice clears the report.
void NoteLineState(std::int32_t code, const std::uint8_t* buffer) {
  // Code 17 is a Counted reply, with buffer[1] the count and the data from buffer[2].
  // ReadBinaryReply zeroes bytes 1–6 first, so a reply shorter than five data bytes counts its
  // missing bytes as zero. -1 (nothing read) and the bus-free notice leave the flag as it was.
  if (code == kReplyLineState) {
    LineShortFlag = std::all_of(buffer + 2, buffer + 7, [](std::uint8_t b) { return b == 0; });
  } else if (code >= 0 && code != kReplyBusFree) {
    LineShortFlag = false;
  }
}

// Each byte becomes a space and two upper-case hex digits; `pair` holds those three characters and
// the terminator. {0x05, 0xA1} gives " 05 A1".
std::string HexBytes(const std::uint8_t* bytes, std::int32_t count) {
  std::string text;
  char pair[4];
  for (std::int32_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, " %02X", bytes[i]);
    text += pair;
  }
  return text;
}

// The code byte has been read but its payload length is unknown. This waits, drains what is queued
// behind the code, shows the code with those bytes, then purges the link so leftovers are not read
// as the next reply code. Returning the code lets the waits treat it as a reply that does not
// match.
std::int32_t ReportUnknownReply(std::uint8_t code, std::uint8_t* buffer) {
  platform::Sleep(kUnknownReplySettleMs);
  buffer[0] = code;
  const auto waiting = std::min<std::int32_t>(
      static_cast<std::int32_t>(GetFTRxQueueCount(FTHandle)), kUnknownReplyDrainMax);
  const std::int32_t drained = ReadLink(buffer + 1, waiting);
  platform::ShowMessage(kMsgUnknownReply + HexBytes(buffer, drained + 1), MsgKind::None,
                        platform::mbOK);
  PurgeLink();
  return code;
}

// A bus packet after reply code 5: its head, then the rest its length byte
// announces. A packet too short to have a header or whose head never came is
// not a packet.
std::int32_t ReadPacketReply(std::uint8_t* buffer) {
  // The head is zeroed first so that a head that never came reads as length 0 and is rejected.
  constexpr std::int32_t kHead = 4;
  std::memset(buffer, 0, kHead);
  std::int32_t elapsed = 0;
  const std::uint32_t start = platform::TickCount();
  const std::int32_t head = ReadLinkCount(buffer, kHead, kPacketHeadTimeoutMs);
  elapsed = ElapsedSince(start);
  // kPktLength indexes the packet's own length byte, which counts the whole packet, head included.
  const std::int32_t length = buffer[kPktLength];
  if (head < kHead || length < kHead) {
    // A rejected packet's remainder is flushed with a zero time-out, which takes only what is
    // already waiting.
    ReadLinkCount(buffer + kHead, kFrameBufferSize - kHead, 0);
    return -1;
  }
  // The body gets what is left of the 200 ms head budget: a head that took 150 ms leaves 50 ms,
  // and one that took 250 ms leaves 0.
  ReadLinkCount(buffer + kHead, length - kHead,
                std::max<std::int32_t>(0, kPacketHeadTimeoutMs - elapsed));
  return kReplyPacket;
}

std::int32_t ReadBinaryReply(std::uint8_t* buffer) {
  // Returns at once on an empty queue, which makes every wait loop a poll and not a blocking read.
  if (GetFTRxQueueCount(FTHandle) == 0) return -1;
  std::uint8_t code = 0;
  if (ReadLink(&code, 1) != 1) return -1;
  const ReplyShape shape = ReplyShapeOf(code);
  const std::int32_t length = shape.length;
  const auto timeout = static_cast<std::int32_t>(shape.timeoutMs);
  // For shapes marked shortClearsError, a payload that came in with fewer than `length` bytes
  // clears the link error.
  auto shortRead = [&](std::int32_t got) {
    if (got < length && shape.shortClearsError) ClearLinkError();
  };
  switch (shape.payload) {
    case ReplyPayload::None:
      return code;
    case ReplyPayload::Packet:
      return ReadPacketReply(buffer);
    case ReplyPayload::Fixed:
      shortRead(ReadLinkCount(buffer, length, timeout));
      return code;
    case ReplyPayload::FixedDiscarded: {
      // Eight bytes cover the FixedDiscarded shapes, whose lengths are 1 and 2.
      std::array<std::uint8_t, 8> scrap{};
      shortRead(ReadLinkCount(scrap.data(), length, timeout));
      return code;
    }
    case ReplyPayload::FixedWithCode:
      buffer[0] = code;
      ReadLinkCount(buffer + 1, length, timeout);
      return code;
    case ReplyPayload::Counted: {
      buffer[0] = code;
      std::memset(buffer + 1, 0, 6);  // bytes the reply does not fill read as 0
      // ReadLinkTimed returns the time left, which bounds the read of the `buffer[1]` bytes that
      // follow.
      const std::int32_t left = ReadLinkTimed(buffer + 1, 1, timeout);
      ReadLinkCount(buffer + 2, buffer[1], left);
      return code;
    }
    case ReplyPayload::Card: {
      buffer[0] = code;
      // Zeroed so that a missing type byte reads as 0, meaning no card, and no ID bytes are read.
      buffer[1] = buffer[2] = 0;
      const std::int32_t left = ReadLinkTimed(buffer + 1, 2, timeout);
      if (buffer[2] != 0) ReadLinkCount(buffer + 3, buffer[1], left);
      return code;
    }
    case ReplyPayload::Unknown:
      break;
  }
  return ReportUnknownReply(code, buffer);
}

// A Gatel 2015 unit answering directly: "Message:" and two hex digits a byte.
std::int32_t ReadHexLineReply(std::uint8_t* buffer) {
  constexpr char kPrefix[] = "Message:";
  constexpr std::int32_t kPrefixLength = 8;
  constexpr std::int32_t kHeadBytes = 4;
  // Room for a 255-byte packet as 510 hex digits, plus one.
  std::array<char, 2 * 255 + 1> text{};
  std::memset(buffer, 0, 16);
  auto raw = [&](std::int32_t offset) {
    return reinterpret_cast<std::uint8_t*>(text.data()) + offset;
  };
  auto discard = [&](std::int32_t left) {
    std::array<std::uint8_t, kHexDiscardMax> scrap;
    ReadLinkCount(scrap.data(), kHexDiscardMax, left);
    return -1;
  };

  // The line end after the previous line's digits is still waiting, and a
  // reader may end its lines with CR, LF or both.
  std::int32_t left = kHexLineTimeoutMs;
  // Skips leftover CR and LF characters one at a time while time remains; the first other
  // character starts the prefix.
  do {
    text[0] = 0;
    left = ReadLinkTimed(raw(0), 1, left);
  } while ((text[0] == '\r' || text[0] == '\n') && left > 0);
  left = ReadLinkTimed(raw(1), kPrefixLength - 1, left);
  if (std::memcmp(text.data(), kPrefix, kPrefixLength) != 0) return discard(left);
  // The prefix is overwritten by the four head bytes. Digits 6–7 are head byte 3, the length:
  // "01FF0706" gives 6, so 4 more digits are read.
  left = ReadLinkTimed(raw(0), 2 * kHeadBytes, left);
  const std::int32_t length = HexPairToByte(text[6], text[7]);
  // A bad digit pair also yields a value ≤ 4 here, so the line is discarded.
  if (length <= kHeadBytes) return discard(left);
  ReadLinkTimed(raw(2 * kHeadBytes), (length - kHeadBytes) * 2, left);
  std::array<std::uint8_t, 255> bytes{};
  for (std::int32_t i = 0; i < length; ++i) {
    const std::int32_t value = HexPairToByte(text[2 * i], text[2 * i + 1]);
    if (value < 0) return -1;
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  std::memcpy(buffer, bytes.data(), length);
  // Hex lines report themselves as bus packets, so the callers handle both modes alike.
  return kReplyPacket;
}

// What a bus wait looks for and how it talks to the configurator meanwhile.
struct BusWait {
  // 0 accepts any type except a busy notice.
  std::int32_t packetType;
  // 0 accepts any source; otherwise it is compared with the packet's source byte.
  std::int32_t unitId;
  std::int32_t command;     // for acknowledgements; -1 when any answer type is asked for
  bool answerOnly;          // accept only answers (type 7) to `command`
  // kFrameReady, or kFramePoll for the polled wait.
  std::uint8_t readyFrame;  // what tells the configurator we are ready
  bool acknowledge;         // confirm each packet received
  bool busyResets;          // every busy notice sets the wait anew, not only a longer one
};

// Where a bus wait stands.
struct WaitState {
  std::uint32_t start;
  std::int32_t limit;
  // Whether a ready frame has gone out since the last bus-free notice.
  bool readySent;
};

bool Accepts(const BusWait& w, const std::uint8_t* p) {
  // Hex lines carry no usable source check, so any source passes.
  const bool fromUnit = w.unitId == 0 || p[kPktSource] == w.unitId || HexMode();
  if (!fromUnit) return false;
  if (w.answerOnly) {
    return p[kPktType] == kPtAnswer && (w.command == 0 || p[kPktCommand] == w.command);
  }
  // The `command` field is consulted only for answer waits; the other waits pass -1 and leave it
  // unused.
  return p[kPktType] == w.packetType || (w.packetType == 0 && p[kPktType] != kPtBusy);
}

// Handles one reply of a bus wait; true when it brought the packet asked
// for, now in `packet`.
bool TakeBusReply(const BusWait& w, std::int32_t code, const std::uint8_t* reply, WaitState& state,
                  std::uint8_t* packet) {
  NoteLineState(code, reply);
  if (code == kReplyPacket) {
    // Every packet is acknowledged, the unwanted ones too, before it is matched.
    if (w.acknowledge && !HexMode()) SendShortFrame(kFrameAck);
    if (Accepts(w, reply)) {
      std::memcpy(packet, reply, reply[kPktLength]);
      return true;
    }
    // A busy notice's command byte is the time in ms the unit still needs. With limit 500 and 450
    // elapsed, 50 ms remain: a notice of 80 restarts the clock with limit 80, and one of 30 is
    // ignored unless busyResets is set.
    if (reply[kPktType] == kPtBusy &&
        (w.busyResets || reply[kPktCommand] > state.limit - ElapsedSince(state.start))) {
      state.start = platform::TickCount();
      state.limit = reply[kPktCommand];
    }
    // After an unwanted packet another ready frame asks the configurator for the next one.
    if (!HexMode()) SendShortFrame(w.readyFrame);
  } else if ((code == 4 || code == 7) && !state.readySent) {
    SendShortFrame(w.readyFrame);
    state.readySent = true;
    if (code == 4 && ElapsedSince(state.start) > state.limit - 10) {
      state.start = platform::TickCount();
      state.limit = kLateCode4RestartMs;
    }
  } else if (code == kReplyBusFree) {
    state.readySent = false;
  } else {
    // Other replies and empty reads keep the UI's messages flowing while the wait spins.
    platform::ProcessMessages();
  }
  return false;
}

bool RunBusWait(const BusWait& w, std::int32_t timeoutMs, bool readySent, std::uint8_t* packet) {
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  WaitState state{platform::TickCount(), timeoutMs, readySent};
  LineShortFlag = false;
  // ReadReply returns -1 at once when nothing waits, so this loop polls until the possibly moved
  // deadline.
  while (ElapsedSince(state.start) < state.limit) {
    if (TakeBusReply(w, ReadReply(reply.data()), reply.data(), state, packet)) return true;
  }
  return false;
}

using platform::ShowError;

// The configurator commands that need a usable link say so themselves.
bool ConfiguratorUsable() {
  ClearLinkError();
  if (IsLinkOk()) return true;
  ShowError(kMsgConfiguratorUnusable);
  return false;
}

BusResult NoAnswerResult() {
  return LineShortFlag ? brLineShort : brNoAnswer;
}

// Sends a short configurator frame and waits for `code`.
BusResult SimpleCommand(std::initializer_list<std::uint8_t> frame, std::int32_t code,
                        std::int32_t timeoutMs, std::uint8_t* reply) {
  ClearLinkError();
  if (!IsLinkOk()) return brLinkClosed;
  SendFrame(std::data(frame));
  return WaitConfiguratorReply(code, timeoutMs, reply) ? brOK : NoAnswerResult();
}

}  // namespace

std::int32_t ReadReply(std::uint8_t* buffer) {
  return HexMode() ? ReadHexLineReply(buffer) : ReadBinaryReply(buffer);
}

bool WaitConfiguratorReply(std::int32_t code, std::int32_t timeoutMs, std::uint8_t* buffer) {
  if (HexMode()) {
    // With no configurator there is no sent notice, so a sent wait becomes a wait for the unit's
    // packet, and any other code counts as received at once.
    if (code == kReplySent) code = kReplyPacket;
    if (code != kReplyPacket) return true;  // no configurator in between
  }
  const std::uint32_t start = platform::TickCount();
  std::int32_t limit = timeoutMs;
  while (ElapsedSince(start) < limit) {
    const std::int32_t reply = ReadReply(buffer);
    NoteLineState(reply, buffer);
    if (reply == kReplyPacket) {
      // In hex mode a confirmation packet ends any wait.
      if (HexMode() && buffer[kPktType] == kPtConfirmation) return true;
      if (buffer[kPktType] == kPtBusy) {
        // Unlike the bus waits, this keeps the original start: a busy of 80 in a 50 ms wait allows
        // 80 ms from the start, not from now.
        limit = std::max<std::int32_t>(limit, buffer[kPktCommand]);
        continue;
      }
    }
    if (reply == code) return true;
  }
  return false;
}

bool WaitBusReply(std::int32_t packetType, std::int32_t unitId, std::int32_t timeoutMs,
                  std::uint8_t* packet) {
  ClearLinkError();
  WaitTransmitQueueEmpty();
  // An error latched while the queue drained ends the wait before anything is sent.
  if (!FTErrorText.empty()) return false;
  bool readySent = false;
  // Waits of 5 ms or less send no ready frame and take only what is already coming.
  if (timeoutMs > kReadyMinTimeoutMs && !HexMode()) {
    SendShortFrame(kFrameReady);
    readySent = true;
  }
  return RunBusWait({packetType, unitId, -1, false, kFrameReady, true, false}, timeoutMs, readySent,
                    packet);
}

bool WaitBusAck(std::int32_t command, std::int32_t unitId, std::int32_t timeoutMs,
                std::uint8_t* packet, bool sendReady) {
  ClearLinkError();
  WaitTransmitQueueEmpty();
  bool readySent = false;
  if (sendReady && !HexMode()) {
    SendShortFrame(kFrameReady);
    readySent = true;
  }
  return RunBusWait({kPtAnswer, unitId, command, true, kFrameReady, true, false}, timeoutMs,
                    readySent, packet);
}

// Succeeds on a confirmation whose command byte names the sent packet's type and whose data byte
// echoes its last byte, the checksum SendConfiguratorFrame wrote. A packet of length 9 is matched
// on sentPacket[8].
bool WaitCheckedReply(std::int32_t timeoutMs, const std::uint8_t* sentPacket) {
  const std::uint8_t length = sentPacket[kPktLength];
  // Length 0 leaves no checksum byte to index.
  if (length == 0) return false;
  const std::uint8_t checksum = sentPacket[length - 1];
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  std::uint32_t start = platform::TickCount();
  std::int32_t limit = timeoutMs;
  LineShortFlag = false;
  while (ElapsedSince(start) < limit) {
    const std::int32_t code = ReadReply(reply.data());
    NoteLineState(code, reply.data());
    if (code != kReplyPacket) {
      platform::ProcessMessages();
      continue;
    }
    if (reply[kPktType] == kPtConfirmation && reply[kPktCommand] == sentPacket[kPktType] &&
        reply[kPktData] == checksum) {
      return true;
    }
    // Same deadline rule as TakeBusReply without busyResets. No ready frames are sent in this
    // wait.
    if (reply[kPktType] == kPtBusy && reply[kPktCommand] > limit - ElapsedSince(start)) {
      start = platform::TickCount();
      limit = reply[kPktCommand];
    }
  }
  return false;
}

bool WaitBusReplyPolled(std::int32_t packetType, std::int32_t unitId, std::uint8_t* packet) {
  ClearLinkError();
  WaitTransmitQueueEmpty();
  if (!HexMode()) SendShortFrame(kFramePoll);
  const BusWait w{packetType, unitId, -1, false, kFramePoll, false, true};
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  // Limit 0 makes the time test fail at once, so the loop runs on the second condition while real
  // replies other than bus-free keep coming. A busy notice sets a limit, and the clock then rules.
  WaitState state{platform::TickCount(), 0, true};
  std::int32_t last = 0;  // the first round always runs
  while (ElapsedSince(state.start) < state.limit ||
         (state.limit == 0 && last >= 0 && last != kReplyBusFree)) {
    last = ReadReply(reply.data());
    if (TakeBusReply(w, last, reply.data(), state, packet)) return true;
  }
  return false;
}

bool SendConfiguratorFrame(std::uint8_t* packet, std::int32_t mode) {
  ClearLinkError();
  if (!IsLinkOk()) return false;
  const std::size_t length = packet[kPktLength];
  constexpr std::size_t kMaxFrameLength = 255;  // the frame's length is one byte
  // The one-byte frame length bounds the packet at 251 bytes, since 251 + 4 = 255.
  if (length < 2 || length + kFrameHeaderBusPacket > kMaxFrameLength) return false;
  // Writes the checksum into the caller's packet, where WaitCheckedReply finds it.
  SetBusChecksum(packet);
  std::array<std::uint8_t, kFrameBufferSize> frame{};
  frame[0] = kFrameBusPacket;
  // Packet length 10 gives a frame length of 14: [1, 14, 5, mode, packet].
  frame[1] = static_cast<std::uint8_t>(length + kFrameHeaderBusPacket);
  frame[2] = kBusPacketFrameTag;
  frame[3] = static_cast<std::uint8_t>(mode);
  std::memcpy(frame.data() + kFrameHeaderBusPacket, packet, length);
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  for (std::int32_t attempt = 0; attempt < kFrameSendTries; ++attempt) {
    // The whole frame is sent again when no sent notice comes within 100 ms.
    SendFrame(frame.data());
    if (WaitConfiguratorReply(kReplySent, kFrameSentTimeoutMs, reply.data())) return true;
  }
  return false;
}

BusResult ResetConfigurator() {
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  const BusResult result =
      SimpleCommand({kFrameReset, 2}, kReplyReset, kConfiguratorAnswerMs, reply.data());
  // After a confirmed reset, waits 50 ms before the next command.
  if (result == brOK) platform::Sleep(kResetSettleMs);
  return result;
}

BusResult SetConfiguratorID(std::int32_t id) {
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  // The ID goes out truncated to one byte.
  return SimpleCommand({kFrameSetId, 3, static_cast<std::uint8_t>(id)}, kReplyDone,
                       kConfiguratorAnswerMs, reply.data());
}

void SwitchConfiguratorMode(std::int32_t mode, bool report) {
  ClearLinkError();
  const std::uint8_t frame[] = {kFrameMode, 3, static_cast<std::uint8_t>(mode)};
  SendFrame(frame);
  // A failed send is always shown; a missing reply is shown only when `report` is set.
  if (!FTErrorText.empty()) {
    platform::ShowMessage(FTErrorText, MsgKind::Error, platform::mbOK);
    return;
  }
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  if (!WaitConfiguratorReply(kReplyDone, kConfiguratorAnswerMs, reply.data()) && report) {
    ShowError("Nemohu nastavit požadovaný mód");
  }
}

bool ReadConfiguratorData(std::int32_t address, std::int32_t count, std::uint8_t* data) {
  if (!ConfiguratorUsable()) return false;
  // Purged so a stale reply is not taken as this command's answer.
  PurgeLink();
  const std::uint8_t frame[] = {kFrameReadData, 4, static_cast<std::uint8_t>(address),
                                static_cast<std::uint8_t>(count)};
  SendFrame(frame);
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  if (!WaitConfiguratorReply(kReplyData, kReadDataTimeoutMs, reply.data())) return false;
  // Counted reply [15, n, address, data...]: n counts the echoed address too. Address 2 and count
  // 1 expect 15, 2, 2, x, and x is copied.
  if (reply[1] != count + 1 || reply[2] != static_cast<std::uint8_t>(address)) {
    ShowError("Chyba při práci čtení dat");
    return false;
  }
  std::memcpy(data, reply.data() + 3, static_cast<std::size_t>(count));
  return true;
}

bool ReadLineInfo(double& a, double& b, double& c) {
  if (!ConfiguratorUsable()) return false;
  PurgeLink();
  const std::uint8_t frame[] = {kFrameLineInfo, 2};
  SendFrame(frame);
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  if (!WaitConfiguratorReply(kReplyLineInfo, kLineInfoTimeoutMs, reply.data())) {
    ShowError("Chyba při čtení údajů o lince");
    return false;
  }
  // Fixed replies start at buffer[0] without the code. v/256 × 5 × 12 × 0.5 = v × 30/256: 128
  // gives 15.0.
  auto volts = [](std::uint8_t v) { return v * (1.0 / 256) * 5 * 12 * 0.5; };
  a = volts(reply[0]);
  b = volts(reply[1]);
  c = volts(reply[2]);
  // When c exceeds b, b is raised by 0.66/12 of itself, about 5.5 %.
  if (c > b) b += b * 0.66 / 12;
  return true;
}

bool SetConfiguratorValue(std::int32_t channel, double value) {
  if (!ConfiguratorUsable()) return false;
  PurgeLink();
  // Volts to 5/256 V steps: 2.5 V gives 128.
  const std::uint8_t frame[] = {kFrameSetValue, 4,
                                static_cast<std::uint8_t>(platform::Round(value * 256 / 5)),
                                static_cast<std::uint8_t>(channel)};
  SendFrame(frame);
  std::array<std::uint8_t, kFrameBufferSize> reply{};
  if (!WaitConfiguratorReply(kReplyDone, kConfiguratorAnswerMs, reply.data())) {
    ShowError("Chyba při nastavení");
    return false;
  }
  return true;
}

BusResult ReadConfiguratorCard(std::uint8_t* buffer) {
  // The Card shape leaves [23, n, t, n ID bytes].
  return SimpleCommand({kFrameLastCard, 2}, kReplyCard, kConfiguratorAnswerMs, buffer);
}

// Sends the search frame and returns 0 without waiting; progress (27) and the end (255) arrive
// later through ReadReply. -1 means the link is not usable.
std::int32_t StartBusSearch(std::int32_t first, std::int32_t last) {
  ClearLinkError();
  if (!IsLinkOk()) return -1;
  const std::uint8_t frame[] = {kFrameSearch, 4, static_cast<std::uint8_t>(first),
                                static_cast<std::uint8_t>(last)};
  SendFrame(frame);
  return 0;
}
