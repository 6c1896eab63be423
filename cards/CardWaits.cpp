/*
 * Timed waits for card operations on the bus: a progress gauge counting milliseconds over a
 * 10-second window, a listen for the name packet, and a listen for the last-chip answer. Each
 * listen is one 100 ms WaitBusReply into a fresh zeroed frame buffer, whose packet is then handed
 * to the card protocol's parsers.
 */
#include "cards/CardWaits.h"

#include <array>

#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/Progress.h"
#include "platform/Clock.h"

namespace {

constexpr char kMsgPresentChip[] = "Přiložte čip";
constexpr std::int32_t kOperationWindowMs = 10000;
constexpr std::int32_t kListenMs = 100;
constexpr int kNameWaits = 5;
// A reader that keeps sending packets of other commands cannot hold the
// wait for ever.
constexpr int kForeignPacketsMax = 64;
constexpr std::uint32_t kLastChipMs = 500;

}  // namespace

void ShowChipOperationProgress(ProgressChannel& progress) {
  progress.SetText(kMsgPresentChip);
  progress.SetBarVisible(ProgressBar::Gauge2, false);
  progress.SetPosition(ProgressBar::Gauge1, 0);
  progress.SetMax(ProgressBar::Gauge1, kOperationWindowMs);
  progress.Show();
}

bool AdvanceChipOperationGauge(ProgressChannel& progress, std::uint32_t start) {
  const std::uint32_t elapsed = platform::MillisecondsSince(start);
  // A start 10050 ms ago is past the 10000 maximum, so this returns false with the gauge
  // unchanged.
  if (elapsed > static_cast<std::uint32_t>(progress.Max(ProgressBar::Gauge1))) return false;
  progress.SetPosition(ProgressBar::Gauge1, static_cast<std::int32_t>(elapsed));
  return true;
}

std::optional<std::string> AwaitNamePacket(std::int32_t address) {
  std::optional<std::string> name;
  int foreign = 0;
  // `wait` counts silent listens. Packets that are not a name cost nothing until 64 have come;
  // each one after that also uses up a wait.
  for (int wait = 0; wait < kNameWaits && !name;) {
    std::array<std::uint8_t, kFrameBufferSize> packet{};
    if (!WaitBusReply(kPtDataBlock, address, kListenMs, packet.data())) {
      ++wait;
      continue;
    }
    name = ParseNamePacket(packet);
    if (!name && ++foreign > kForeignPacketsMax) ++wait;
  }
  return name;
}

LastChipAnswer ListenForLastChip(std::int32_t address, const SessionKeyArray& sessionKey) {
  LastChipAnswer answer;
  const std::uint32_t start = platform::TickCount();
  while (platform::MillisecondsSince(start) <= kLastChipMs) {
    std::array<std::uint8_t, kFrameBufferSize> packet{};
    // A silent listen just loops again; only the 500 ms clock ends the loop.
    if (!WaitBusReply(0, address, kListenMs, packet.data())) continue;
    if (IsKeyExpiredNotice(packet)) {
      answer.keyExpired = true;
      return answer;
    }
    answer.chip = DecodeCardReadMessage(packet, sessionKey);
    // A packet that is neither a key notice nor a chip report is ignored, and listening goes on.
    if (answer.chip) return answer;
  }
  return answer;
}
