/*
 * Asks a unit for the super-mode level by one of four routes, each using the key that
 * ReadSuperModeKey parses from the key file. A first-generation unit gets the key itself: on the
 * bus inside an answer frame, on USB as a raw request with a checksum. A Gatel 2015 unit first
 * sends a challenge; SuperModeResponse mixes key and challenge with firmware-set byte rotations
 * and sends the result as an answer packet. Only a granted answer makes the challenge the new
 * SessionKey. FillRandomBytes also serves the reader login.
 */
#include "comm/SuperMode.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/FirmwareValues.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "data/UnreadableFile.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "platform/SafeFile.h"

namespace {

using Buffer = std::array<std::uint8_t, kFrameBufferSize>;

// Keeps the low 8 bits: 300 gives 44, and -1 gives 255.
std::uint8_t Byte(std::int64_t value) {
  return static_cast<std::uint8_t>(value);
}

// The answer packet [4, unit, 255, L, 0, L - 7, 5, data..., sum] but its sum.
void FillAnswerPacket(std::uint8_t* packet, std::int32_t unitId, std::size_t length,
                      const std::uint8_t* data, std::size_t count) {
  packet[kPktType] = kPtDataBlock;
  packet[kPktDest] = Byte(unitId);
  packet[kPktSource] = kPcBusAddress;
  packet[kPktLength] = Byte(length);
  // The command byte holds the packet length less kMinPacketLength.
  packet[kPktCommand] = Byte(length - kMinPacketLength);
  packet[kPktData] = kBusCmdAccess;
  std::copy_n(data, count, packet + kAnswerBlockFirst);
}

// The answer packet in a kind-1 frame with mode byte 2.
Buffer AnswerFrame(std::int32_t unitId, std::size_t length, const std::uint8_t* data,
                   std::size_t count) {
  Buffer frame{};
  FillAnswerPacket(frame.data() + kFrameHeaderBusPacket, unitId, length, data, count);
  BuildBusFrame(frame, kFrameModeShort, length);
  return frame;
}

bool Granted(const std::uint8_t* packet) {
  // Both the access code and the super-mode level must match; a grant at another level counts as
  // failure.
  return packet[kAccessCode] == kAccessGranted && packet[kAccessLevel] == kSuperModeLevel;
}

// Sends the frame and waits for the configurator's "sent" and the unit's answer.
bool SendAndAwaitGrant(std::int32_t unitId, const Buffer& frame) {
  SendFrame(frame.data());
  Buffer reply{};
  // The unit's answer is awaited only after the configurator confirms it sent the frame; either
  // wait failing gives false.
  if (!WaitConfiguratorReply(kReplySent, kSuperModeSentMs, reply.data())) return false;
  Buffer answer{};
  return WaitBusReply(kPtShortCommand, unitId, kSuperModeAnswerMs, answer.data()) &&
         Granted(answer.data());
}

// May go negative once the time has passed; callers check it above zero.
std::int32_t MsLeft(std::uint32_t start, std::int32_t timeoutMs) {
  return timeoutMs - static_cast<std::int32_t>(platform::MillisecondsSince(start));
}

// The direct waits fill a packet buffer, the configurator's a frame buffer.
static_assert(kFrameBufferSize >= kPacketBufferSize);

// Waits for the unit's challenge, passing over other data blocks; `wait`
// brings the next type-4 packet within the milliseconds it is given.
template <typename Wait>
std::optional<SessionKeyArray> AwaitChallenge(std::int32_t timeoutMs, Wait wait) {
  Buffer packet{};
  const std::uint32_t start = platform::TickCount();
  while (MsLeft(start, timeoutMs) > 0) {
    if (!wait(MsLeft(start, timeoutMs), packet.data())) break;
    // Unlike the reader login, a challenge packet that is too short is passed over here and the
    // wait goes on.
    if (packet[kPktLength] >= kChallengePacketLength &&
        packet[kChallengeCommand] == kBusCmdChallenge) {
      SessionKeyArray challenge{};
      std::copy_n(packet.begin() + kChallengeFirst, kSessionKeySize, challenge.begin());
      return challenge;
    }
  }
  return std::nullopt;
}

}  // namespace

std::uint8_t MixRotateA(std::uint8_t x) {
  // The number of rotation steps comes from the firmware values.
  return RotateByteLeft(x, static_cast<std::uint32_t>(Firmware(kFwMixRotateA)));
}

std::uint8_t MixRotateB(std::uint8_t x) {
  return RotateByteLeft(x, static_cast<std::uint32_t>(Firmware(kFwMixRotateB)));
}

std::array<std::uint8_t, 16> SuperModeResponse(const SuperModeKey& key,
                                               const SessionKeyArray& challenge) {
  std::array<std::uint8_t, 16> response{};
  // The first half of the response is the XOR of the rotated key and challenge bytes; the second
  // half pairs the key's second half with the same challenge bytes, adding them and keeping the
  // low byte.
  for (std::size_t i = 0; i < kSessionKeySize; ++i) {
    response[i] = MixRotateB(key[i]) ^ MixRotateA(challenge[i]);
    response[kSessionKeySize + i] =
        Byte(MixRotateA(key[kSessionKeySize + i]) + MixRotateB(challenge[i]));
  }
  return response;
}

std::optional<SuperModeKey> ParseSuperModeKey(const std::string& line, std::string* reason) {
  const auto noKey = [reason](std::size_t i, const char* why) -> std::optional<SuperModeKey> {
    if (reason) *reason = "hodnota " + std::to_string(i + 1) + why;
    return std::nullopt;
  };
  SuperModeKey key{};
  std::size_t pos = 0;
  // Values are comma-separated, and runs of commas are skipped: "1,,2" reads as 1 then 2. Each
  // value keeps only its low byte, so 257 gives 1, and values after the last key byte are ignored.
  for (std::size_t i = 0; i < kSuperModeKeySize; ++i) {
    while (pos < line.size() && line[pos] == ',') ++pos;
    if (pos >= line.size()) return noKey(i, " chybí");
    const std::size_t end = std::min(line.find(',', pos), line.size());
    const std::optional<std::int32_t> value = platform::TryStrToInt(line.substr(pos, end - pos));
    if (!value) return noKey(i, " není číslo");
    key[i] = Byte(*value);
    pos = end;
  }
  return key;
}

bool ReadSuperModeKey(SuperModeKey& key, KeyFileBox box) {
  const auto noKey = [box](const std::string& reason) {
    // With kNone every failure is silent.
    if (box == KeyFileBox::kNone) return false;
    platform::ShowMessage("Soubor \"" + std::string(kSuperModeKeyFileName) +
                              "\" neobsahuje platný klíč: " + reason + ".\n" + kAccessUnchanged,
                          platform::MsgKind::Error, platform::mbOK);
    return false;
  };
  std::string text;
  platform::FileFailure failure;
  switch (platform::ReadFileAtMost(kSuperModeKeyFileName, kSuperModeKeyFileLimit, text, failure)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kTooLarge:
      return noKey("soubor je větší než " + std::to_string(kSuperModeKeyFileLimit / 1024) + " KB");
    case platform::FileRead::kFailed:
      // A missing file never shows a box; other read failures show one only with kShow.
      if (!failure.Missing() && box == KeyFileBox::kShow) {
        ShowUnreadableFile(kSuperModeKeyFileName, failure, kAccessUnchanged);
      }
      return false;
  }
  // Only the first line counts, and a CR before its LF is dropped.
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return noKey("první řádek je prázdný");
  std::string reason;
  const std::optional<SuperModeKey> parsed = ParseSuperModeKey(line, &reason);
  if (!parsed) return noKey(reason);
  key = *parsed;
  return true;
}

void FillRandomBytes(std::uint8_t* buffer, std::size_t count) {
  // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped; an
  // interrupted call is retried, and any other failure throws.
  while (count > 0) {
    const ssize_t got = getrandom(buffer, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    buffer += got;
    count -= static_cast<std::size_t>(got);
  }
}

bool SuperModeBusGen1(std::int32_t unitId) {
  SuperModeKey key{};
  if (!IsLinkOpen() || unitId < 0 || !ReadSuperModeKey(key)) return false;
  // A first-generation unit on the bus gets the raw key, not a challenge response.
  return SendAndAwaitGrant(unitId,
                           AnswerFrame(unitId, kAnswerPacketLength, key.data(), key.size()));
}

bool SuperModeUsbGen1(KeyFileBox box) {
  SuperModeKey key{};
  if (!IsLinkOpen() || !ReadSuperModeKey(key, box)) return false;
  // Clears stale bytes so that they are not read as the answer.
  PurgeLink();
  std::array<std::uint8_t, kRawSuperModeLength> request{};
  request[0] = kRawSuperModeCommand;
  std::copy(key.begin(), key.end(), request.begin() + 1);
  // The last byte is the checksum of all the bytes before it.
  request.back() = Checksum(request.data(), kRawSuperModeLength - 1);
  WriteLink(request.data(), static_cast<std::int32_t>(request.size()));
  platform::Sleep(kSuperModeUsbPauseMs);
  std::array<std::uint8_t, kRawSuperModeAnswerLength> answer{};
  // Granted only when at least one byte came and the first byte is the grant code.
  return ReadLinkCount(answer.data(), kRawSuperModeAnswerLength, kRawAnswerMs) > 0 &&
         answer[0] == kRawSuperModeGranted;
}

bool SuperModeBus2015(std::int32_t unitId) {
  SuperModeKey key{};
  if (!IsLinkOpen() || unitId < 0 || !ReadSuperModeKey(key)) return false;
  if (!SendBusCommand(unitId, kBusCmdChallenge, 0)) return false;
  const std::optional<SessionKeyArray> challenge =
      AwaitChallenge(kAccessAnswerMs, [unitId](std::int32_t left, std::uint8_t* packet) {
        return WaitBusReply(kPtDataBlock, unitId, left, packet);
      });
  if (!challenge) return false;
  const auto response = SuperModeResponse(key, *challenge);
  if (!SendAndAwaitGrant(
          unitId, AnswerFrame(unitId, kLongAnswerPacketLength, response.data(), response.size()))) {
    return false;
  }
  // Set only after a grant, so a failed attempt keeps the previous SessionKey.
  SessionKey = *challenge;
  return true;
}

bool SuperModeDirect2015(std::int32_t unitId) {
  const bool usb = ConnectionMode == cmGatel2015Usb;
  // Works only on a Gatel 2015 USB link or Bluetooth, and only USB is checked for an open link.
  if (!usb && ConnectionMode != cmBluetooth) return false;
  if (usb && !IsLinkOpen()) return false;
  SuperModeKey key{};
  if (!ReadSuperModeKey(key)) return false;
  if (usb) PurgeLink();
  // The challenge comes back as a data block, so nothing is awaited for the command itself.
  SendCommandNoAnswer(unitId, kBusCmdChallenge, 0);
  const std::optional<SessionKeyArray> challenge =
      AwaitChallenge(kSuperModeAnswerMs, [](std::int32_t left, std::uint8_t* packet) {
        return WaitPacket(kPtDataBlock, left, packet);
      });
  if (!challenge) return false;
  const auto response = SuperModeResponse(key, *challenge);
  std::array<std::uint8_t, kAnswerPacketLength> request{};
  // The direct route sends the response in a kAnswerPacketLength packet, while the bus route uses
  // kLongAnswerPacketLength. The checksum is set here because the packet goes out without a
  // configurator frame.
  FillAnswerPacket(request.data(), unitId, kAnswerPacketLength, response.data(), response.size());
  SetPacketChecksum(request.data());
  SendPacket(request.data(), static_cast<std::int32_t>(request.size()));
  std::array<std::uint8_t, kPacketBufferSize> answer{};
  if (!WaitPacket(kPtShortCommand, kSuperModeAnswerMs, answer.data()) || !Granted(answer.data())) {
    return false;
  }
  SessionKey = *challenge;
  return true;
}
