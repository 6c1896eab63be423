// The challenge-response login of the readers and the Halvo unit: a random
// challenge from the unit, then the password block enciphered under it.
// One attempt, no messages; the windows decide what to show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "comm/SuperMode.h"

enum class ReaderLoginOutcome {
  Granted,      // the answer's byte 5 was 5
  NoChallenge,  // no challenge, or one answering another command
  NoAnswer,     // no answer to the password
  Refused,      // an answer whose byte 5 is not 5
};

struct ReaderLoginAnswer {
  ReaderLoginOutcome outcome = ReaderLoginOutcome::NoChallenge;
  // Byte 6 of a granted answer: 0 refused, 1 plain session, 2 enciphered.
  std::int32_t level = 0;
};

// The password's bytes (cut to 16 at a whole character), two zero bytes when
// there is room, and random filling, so that equal passwords never make
// equal blocks.
std::array<std::uint8_t, kAnswerBlockSize> ReaderPasswordBlock(const std::string& password);

// The password packet [4, id, 255, 24, 0, 17, 5, block, sum]; the sum is
// left to the sender.
std::array<std::uint8_t, kAnswerPacketLength> ReaderAnswerPacket(
    std::int32_t id, const std::array<std::uint8_t, kAnswerBlockSize>& block);

// The whole exchange with the unit at `id`; the challenge becomes SessionKey
// as soon as it has come.
ReaderLoginAnswer ReaderLoginExchange(std::int32_t id, const std::string& password);

// The levels a reader grants (byte 6 of the answer).
constexpr std::int32_t kReaderPlainLevel = 1;
constexpr std::int32_t kReaderEncipheredLevel = 2;
