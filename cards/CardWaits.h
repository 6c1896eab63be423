// The waits of a card operation that the PN512 editor, the simple chip, the
// card wizard and the chip list share: the progress window of an awaited
// operation, the name packet after a record read, and the answer to the
// last-chip query. Standard C++ only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "comm/CardProtocol.h"

class ProgressChannel;

// The progress window of an awaited operation: "Přiložte čip", the one gauge
// from 0 over the 10-second window, shown.
void ShowChipOperationProgress(ProgressChannel& progress);
// The gauge set to the time since `start` (a tick count); false, the gauge
// left, once the time is past the gauge's maximum.
bool AdvanceChipOperationGauge(ProgressChannel& progress, std::uint32_t start);

// The name packet that follows a record read from the reader at `address`:
// up to five listens of 100 ms that bring nothing; packets of other commands
// do not use up a listen, but only so many of them are taken.
std::optional<std::string> AwaitNamePacket(std::int32_t address);

// What the reader at `address` sent within 500 ms of the last-chip query, in
// listens of 100 ms: its report of the chip (deciphered with `sessionKey`
// where it came enciphered), or its notice that the key has expired. Neither
// when the time ran out first.
struct LastChipAnswer {
  std::optional<CardReadMessage> chip;
  bool keyExpired = false;
};
LastChipAnswer ListenForLastChip(std::int32_t address, const SessionKeyArray& sessionKey);
