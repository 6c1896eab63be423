/*
 * Moves packets between the program and a Gatel unit on the direct link, choosing by
 * ConnectionMode between raw bytes on the FTDI link and one hex text line per packet over
 * Bluetooth; SendBusPacket also routes a packet into a configurator frame. Every read goes through
 * ReadDirectPacket, which picks ReadPacketLine or ReadUsbPacket and hands back the time left. This
 * lets WaitPacket and ReceiveAnswer spread one time-out over up to kMaxForeignPackets + 1 packets.
 * WaitUnitReady polls the firmware date under the shared progress window and returns false at once
 * until SetUnitTypeLookup has stored a lookup.
 */
#include "comm/Gatel2015Direct.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "comm/BluetoothLink.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/DirectLinkUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "platform/Clock.h"

namespace {

// Scale of Gauge1 in WaitUnitReady, whose positions are attempt numbers.
constexpr std::int32_t kReadyBarMax = 100;
// 8 prefix characters plus two hex digits for each of the four head bytes: 16 characters.
constexpr std::size_t kLineHeadChars = kPacketLinePrefixLength + 2 * kPacketHeadLength;

// Function-local static, built at first use and empty until SetUnitTypeLookup fills it.
UnitTypeLookup& TypeLookup() {
  static UnitTypeLookup lookup;
  return lookup;
}

// Unsigned subtraction keeps the difference right across a wrap of the tick counter.
std::int32_t ElapsedSince(std::uint32_t start) {
  return static_cast<std::int32_t>(platform::TickCount() - start);
}

// A failed read leaves type and length 0, so no caller matches the head of an earlier packet.
void ClearHead(std::uint8_t* packet) {
  std::memset(packet, 0, kPacketHeadLength);
}

// Reads `count` bytes from the FTDI link within `timeoutMs`; false when they
// did not all come. `left` gets the time that remains.
bool ReadLinkWithin(std::uint8_t* buffer, std::int32_t count, std::int32_t timeoutMs,
                    std::int32_t& left) {
  const std::uint32_t start = platform::TickCount();
  const std::int32_t got = ReadLinkCount(buffer, count, timeoutMs);
  left = std::max(0, timeoutMs - ElapsedSince(start));
  return got >= count;
}

// Reads the head first, then the rest its length byte names. For length 10 that is 4 bytes, then 6
// with the time left. A length of 4 or less ends after the head. When no time remains after the
// head, the head keeps what was read.
bool ReadUsbPacket(std::uint8_t* packet, std::int32_t timeoutMs, std::int32_t& left) {
  if (!ReadLinkWithin(packet, kPacketHeadLength, timeoutMs, left)) {
    ClearHead(packet);
    return false;
  }
  const std::int32_t length = packet[kPktLength];
  if (length <= static_cast<std::int32_t>(kPacketHeadLength)) return true;
  if (left <= 0) return false;
  return ReadLinkWithin(packet + kPacketHeadLength, length - kPacketHeadLength, left, left);
}

// Either link; `left` gets the time-out for the next read of the same wait.
bool ReadDirectPacket(std::uint8_t* packet, std::int32_t timeoutMs, std::int32_t& left) {
  if (ConnectionMode == cmBluetooth) {
    left = ReadPacketLine(packet, timeoutMs);
    return left > 0;
  }
  return ReadUsbPacket(packet, timeoutMs, left);
}

// Decodes `count` bytes from hex digit pairs; false at the first bad digit.
bool DecodeHex(const char* digits, std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t high = HexDigitValue(digits[2 * i]);
    const std::int32_t low = HexDigitValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

// An answer must reach its command byte to be matched by it.
bool IsAnswerTo(const std::uint8_t* packet, std::int32_t command) {
  return packet[kPktType] == kPtAnswer && packet[kPktLength] >= kMinPacketLength &&
         packet[kPktCommand] == command;
}

}  // namespace

// Nothing is sent over Bluetooth when DirectLinkAdmits refuses. Otherwise bytes 07 3A go out as
// "Message:073A" followed by CR LF.
void SendPacket(const std::uint8_t* packet, std::int32_t count) {
  count = std::clamp<std::int32_t>(count, 0, kPacketBufferSize);
  if (ConnectionMode != cmBluetooth) {
    WriteLink(packet, count);
    return;
  }
  if (!DirectLinkAdmits(packet, count)) return;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = kPacketLinePrefix;
  line.reserve(kPacketLinePrefixLength + 2 * static_cast<std::size_t>(count) + 2);
  for (std::int32_t i = 0; i < count; ++i) {
    line += kDigits[packet[i] >> 4];
    line += kDigits[packet[i] & 0x0F];
  }
  line += "\r\n";
  BTLink().Write(reinterpret_cast<const std::uint8_t*>(line.data()),
                 static_cast<std::int32_t>(line.size()));
}

std::int32_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void SetPacketChecksum(std::uint8_t* packet) {
  SetBusChecksum(packet);
}

// `n` is clamped to 0..kPacketBufferSize before summing.
std::uint8_t Checksum(const std::uint8_t* buffer, std::int32_t n) {
  return BusChecksum(buffer, static_cast<std::size_t>(std::clamp<std::int32_t>(
                                 n, 0, static_cast<std::int32_t>(kPacketBufferSize))));
}

// The configurator path hands over the first `length` bytes without setting the checksum here.
void SendBusPacket(std::uint8_t* packet, std::int32_t replyKind) {
  switch (ConnectionMode) {
    case cmConfigurator:
      SendDataFrame(std::span(packet, packet[kPktLength]), replyKind);
      break;
    case cmGatel2015Usb:
    case cmBluetooth:
      SetPacketChecksum(packet);
      SendPacket(packet, packet[kPktLength]);
      break;
    default:
      break;
  }
}

// Returns the time left of kRawAnswerMs when all `n` bytes came, otherwise 0.
std::int32_t ReadRawBytes(std::uint8_t* buffer, std::int32_t n) {
  std::int32_t left = 0;
  return ReadLinkWithin(buffer, n, kRawAnswerMs, left) ? left : 0;
}

// Fills 16 characters and checks the prefix, then decodes the head. It then reads up to prefix +
// 2·length + 1 characters (29 for length 10), the last being the unchecked end character. The
// longest line, 8 + 510 + 1, fits `line` exactly. The whole line shares one deadline of timeoutMs
// + kPacketLineExtraMs.
std::int32_t ReadPacketLine(std::uint8_t* packet, std::int32_t timeoutMs) {
  const std::int32_t limit = timeoutMs + kPacketLineExtraMs;
  const std::uint32_t start = platform::TickCount();
  ClearHead(packet);
  std::array<char, kMaxPacketLineLength> line{};
  std::size_t held = 0;
  std::int32_t left = limit;
  // Reads until `wanted` characters are held. A connection that is gone ends
  // the line at once: nothing more can come, however long we wait.
  auto fill = [&](std::size_t wanted) {
    while (held < wanted) {
      BTSerialPortBinding& link = BTLink();
      const std::int32_t got = link.Read(reinterpret_cast<std::uint8_t*>(line.data() + held),
                                         static_cast<std::int32_t>(wanted - held));
      if (got > 0) held += static_cast<std::size_t>(got);
      left = limit - ElapsedSince(start);
      if (held >= wanted) break;
      if (left <= 0 || got == 0 || !link.IsConnected()) return false;
    }
    return true;
  };
  auto reject = [&] {
    ClearHead(packet);
    return 0;
  };

  if (!fill(kLineHeadChars)) return reject();
  if (std::memcmp(line.data(), kPacketLinePrefix, kPacketLinePrefixLength) != 0) return reject();
  if (!DecodeHex(line.data() + kPacketLinePrefixLength, packet, kPacketHeadLength)) {
    return reject();
  }
  const std::size_t length = packet[kPktLength];
  if (!fill(std::max(kLineHeadChars, kPacketLinePrefixLength + 2 * length + 1))) return reject();
  if (length > kPacketHeadLength &&
      !DecodeHex(line.data() + kLineHeadChars, packet + kPacketHeadLength,
                 length - kPacketHeadLength)) {
    return reject();
  }
  // At least 1, so a packet completed right at the deadline still reads as success.
  return std::max(left, 1);
}

bool ReadPacket(std::uint8_t* packet, std::int32_t timeoutMs) {
  std::int32_t left = 0;
  return ReadDirectPacket(packet, timeoutMs, left);
}

// `left` is both input and output, so each read gets only what the previous ones left.
bool WaitPacket(std::int32_t type, std::int32_t timeoutMs, std::uint8_t* packet) {
  std::int32_t left = timeoutMs;
  for (std::int32_t dropped = 0; dropped <= kMaxForeignPackets; ++dropped) {
    if (!ReadDirectPacket(packet, left, left)) return false;
    if (packet[kPktType] == type) return true;
  }
  return false;
}

// On the direct link `address` is not checked; only the type and the command byte decide.
bool ReceiveAnswer(std::int32_t command, std::int32_t address, std::int32_t timeoutMs,
                   std::uint8_t* packet) {
  if (ConnectionMode == cmConfigurator) {
    return WaitBusAck(command, address, timeoutMs, packet, true);
  }
  std::int32_t left = timeoutMs;
  for (std::int32_t dropped = 0; dropped <= kMaxForeignPackets; ++dropped) {
    if (!ReadDirectPacket(packet, left, left)) return false;
    if (IsAnswerTo(packet, command)) return true;
  }
  return false;
}

void SetUnitTypeLookup(UnitTypeLookup lookup) {
  TypeLookup() = std::move(lookup);
}

// Shows and hides the progress window only when it was not visible already, so a caller's open
// window stays open. Each try reads the date, then pauses kReadyPauseMs and steps the bar. A date
// or a cancel ends the loop early.
bool WaitUnitReady(std::int32_t index) {
  if (index < 0 || ConnectionMode != cmBluetooth || !TypeLookup() ||
      TypeLookup()(index) != dtGatel2015) {
    return false;
  }
  ProgressChannel& progress = CurrentProgress();
  const bool shownHere = !progress.Visible();
  if (shownHere) {
    progress.SetBarVisible(ProgressBar::Gauge2, false);
    progress.SetText(kReadyProgressText);
    progress.Show();
    platform::ProcessMessages();
  }
  progress.SetMax(ProgressBar::Gauge1, kReadyBarMax);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  std::string date;
  for (std::int32_t attempt = 1; attempt <= kReadyTries; ++attempt) {
    ReadFirmwareDate(kGenerationGatel2015, date);
    platform::Sleep(kReadyPauseMs);
    progress.SetPosition(ProgressBar::Gauge1, attempt);
    if (!date.empty() || ProgressCancelled()) break;
    platform::ProcessMessages();
  }
  if (shownHere) progress.Hide();
  return !date.empty();
}
