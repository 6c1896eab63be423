/*
 * Runs the reader login over the bus. ReaderLoginExchange asks for a challenge, and WaitChallenge
 * passes over replies until one carries it. The challenge becomes SessionKey; the block from
 * ReaderPasswordBlock is enciphered under it in place and wrapped by ReaderAnswerPacket. The
 * unit's short-command reply then decides the outcome and the granted level.
 */
#include "comm/ReaderLogin.h"

#include <algorithm>
#include <string_view>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "platform/Clock.h"
#include "platform/Utf8.h"

namespace {

using Buffer = std::array<std::uint8_t, kFrameBufferSize>;

// The challenge packet; answers to other commands are passed over.
bool WaitChallenge(std::int32_t id, Buffer& packet) {
  const std::uint32_t start = platform::TickCount();
  for (;;) {
    // Each wait gets only the time left, so packets that are passed over cannot stretch the whole
    // wait past kReaderAnswerMs.
    const auto left =
        kReaderAnswerMs - static_cast<std::int32_t>(platform::MillisecondsSince(start));
    if (left <= 0 || !WaitBusReply(kPtDataBlock, id, left, packet.data())) return false;
    // The length must reach the command byte before that byte is trusted. A challenge packet
    // shorter than kChallengePacketLength ends the wait as a failure instead of waiting for
    // another.
    if (packet[kPktLength] > kChallengeCommand + 1 &&
        packet[kChallengeCommand] == kBusCmdChallenge) {
      return packet[kPktLength] >= kChallengePacketLength;
    }
  }
}

}  // namespace

std::array<std::uint8_t, kAnswerBlockSize> ReaderPasswordBlock(const std::string& password) {
  std::array<std::uint8_t, kAnswerBlockSize> block{};
  const std::string_view text = platform::Utf8Prefix(password, kAnswerBlockSize);
  std::copy(text.begin(), text.end(), block.begin());
  // A 5-byte password fills bytes 0-4 and leaves bytes 5-6 zero, and the rest is random. A
  // password of 15 or 16 bytes leaves nothing to fill.
  const std::size_t fillFrom = std::min(text.size() + 2, kAnswerBlockSize);
  FillRandomBytes(block.data() + fillFrom, kAnswerBlockSize - fillFrom);
  return block;
}

std::array<std::uint8_t, kAnswerPacketLength> ReaderAnswerPacket(
    std::int32_t id, const std::array<std::uint8_t, kAnswerBlockSize>& block) {
  std::array<std::uint8_t, kAnswerPacketLength> packet{};
  packet[kPktType] = kPtDataBlock;
  packet[kPktDest] = static_cast<std::uint8_t>(id);
  packet[kPktSource] = kPcBusAddress;
  packet[kPktLength] = kAnswerPacketLength;
  packet[kPktCommand] = kAnswerPacketLength - kMinPacketLength;
  packet[kPktData] = kBusCmdAccess;
  std::copy(block.begin(), block.end(), packet.begin() + kAnswerBlockFirst);
  return packet;
}

ReaderLoginAnswer ReaderLoginExchange(std::int32_t id, const std::string& password) {
  SendBusCommand(id, kBusCmdChallenge, 0);
  Buffer packet{};
  if (!WaitChallenge(id, packet)) return {ReaderLoginOutcome::NoChallenge, 0};
  // SessionKey changes here, before the answer, so a refused or unanswered login still leaves the
  // new key in place.
  std::copy_n(packet.begin() + kChallengeFirst, kSessionKeySize, SessionKey.begin());

  std::array<std::uint8_t, kAnswerBlockSize> block = ReaderPasswordBlock(password);
  // Enciphered in place, so the packet carries the enciphered block.
  EncryptBuffer(SessionKey.data(), block.data(), kSessionKeySize, kAnswerBlockSize,
                kLoginAnswerSteps);
  auto request = ReaderAnswerPacket(id, block);
  SendDataFrame(request, kFrameModePlain);

  Buffer answer{};
  if (!WaitBusReply(kPtShortCommand, id, kReaderAnswerMs, answer.data())) {
    return {ReaderLoginOutcome::NoAnswer, 0};
  }
  if (answer[kAccessCode] != kAccessGranted) return {ReaderLoginOutcome::Refused, 0};
  return {ReaderLoginOutcome::Granted, answer[kAccessLevel]};
}
