/*
 * Provides the real clock on steady_clock and the switch to an installed clock. Keeps the
 * user-input hold state that pumps consult. Provides the virtual clock, whose time moves only
 * through reads, sleeps and the events its pump runs.
 */
#include "Clock.h"

#include <chrono>
#include <utility>
#include <thread>

#include "VirtualClock.h"

namespace platform {

namespace {
// The installed clock; nullptr means the system clock.
Clock* g_clock = nullptr;
std::function<bool()> g_inputHeld;
// Set when a pump found input held, so HeldUserInputDue can report the release once.
bool g_inputWasHeld = false;
}  // namespace

std::uint32_t SystemClock::TickCount() {
  using namespace std::chrono;
  // Truncating to 32 bits wraps about every 49.7 days.
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t SystemClock::HighResCounter() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t SystemClock::HighResFrequency() {
  // The counter counts nanoseconds.
  return 1000000000ULL;
}

void SystemClock::ProcessMessages() {
  if (pump_) pump_();
}

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

Clock& CurrentClock() {
  return g_clock ? *g_clock : TheSystemClock();
}

void SetClock(Clock* clock) {
  g_clock = clock;
}

void HoldUserInputWhile(std::function<bool()> held) {
  g_inputHeld = std::move(held);
  // A new holder starts with no held input pending.
  g_inputWasHeld = false;
}

bool UserInputHeld() {
  const bool held = g_inputHeld && g_inputHeld();
  if (held) g_inputWasHeld = true;
  return held;
}

bool HeldUserInputDue() {
  // Held, held, then released gives true once; exchange clears the flag, so later calls return
  // false.
  return !UserInputHeld() && std::exchange(g_inputWasHeld, false);
}

std::uint32_t VirtualClock::TickCount() {
  // Each read advances time by step_, so a loop polling for a time-out still ends.
  const std::uint32_t t = now_;
  now_ += step_;
  return t;
}

void VirtualClock::Sleep(std::uint32_t ms) {
  now_ += ms;
}

void VirtualClock::ProcessMessages() {
  ++pumps_;
  // Actions may schedule further events, so take the due ones out first.
  std::vector<Event> due;
  for (auto it = events_.begin(); it != events_.end();) {
    // The signed difference keeps due times across the wrap: now 5 and at 0xFFFFFFF0 give 21,
    // which is due.
    if (static_cast<std::int32_t>(now_ - it->at) >= 0) {
      due.push_back(std::move(*it));
      it = events_.erase(it);
    } else {
      ++it;
    }
  }
  // Events that these actions schedule wait for the next pump.
  for (auto& e : due) e.action();
  if (pumpHook_) pumpHook_();
}

void VirtualClock::SetLocalTime(double at) {
  localAt_ = at;
  localSetAt_ = now_;
}

std::optional<double> VirtualClock::LocalTime() {
  if (!localAt_) return std::nullopt;
  constexpr double kMsPerDay = 86400000.0;
  // Reading through TickCount advances the clock too; milliseconds are turned into days.
  return *localAt_ + static_cast<double>(TickCount() - localSetAt_) / kMsPerDay;
}

void VirtualClock::ScheduleAt(std::uint32_t atMs, std::function<void()> action) {
  events_.push_back({atMs, std::move(action)});
}

}  // namespace platform
