// A clock for tests: time moves only when the code under test looks at it or
// sleeps, so every time-out runs instantly and the same way each time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Clock.h"

namespace platform {

class VirtualClock : public Clock {
 public:
  // Every look at the tick count advances time by `stepMs`, so a loop that
  // polls until a time-out always ends.
  explicit VirtualClock(std::uint32_t startMs = 1000, std::uint32_t stepMs = 1)
      : now_(startMs), step_(stepMs) {}

  std::uint32_t TickCount() override;
  std::uint32_t PeekTickCount() override { return now_; }
  void Sleep(std::uint32_t ms) override;
  std::uint64_t HighResCounter() override { return std::uint64_t(now_) * 1000; }
  std::uint64_t HighResFrequency() override { return 1000000; }
  // Runs the events that are due, then the pump hook if one is set.
  void ProcessMessages() override;

  std::uint32_t Now() const { return now_; }
  void Advance(std::uint32_t ms) { now_ += ms; }
  // `action` runs at the first message pump at or after `atMs`, the way a
  // click or a timer reaches the program only through its message loop.
  void ScheduleAt(std::uint32_t atMs, std::function<void()> action);
  void SetPumpHook(std::function<void()> hook) { pumpHook_ = std::move(hook); }
  std::uint32_t PumpCount() const { return pumps_; }
  // From now on the local time is `at` (a TDateTime) and runs with the tick
  // count; a look at it is a look at the tick count. Until then it is the
  // computer's.
  void SetLocalTime(double at);
  std::optional<double> LocalTime() override;

 private:
  struct Event {
    std::uint32_t at;
    std::function<void()> action;
  };
  std::uint32_t now_;
  std::uint32_t step_;
  std::uint32_t pumps_ = 0;
  std::vector<Event> events_;
  std::function<void()> pumpHook_;
  std::optional<double> localAt_;
  std::uint32_t localSetAt_ = 0;
};

// Installs a virtual clock for the lifetime of the object (a test's scope).
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(std::uint32_t startMs = 1000) : clock_(startMs) { SetClock(&clock_); }
  ~ScopedVirtualClock() { SetClock(nullptr); }
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& operator*() { return clock_; }
  VirtualClock* operator->() { return &clock_; }

 private:
  VirtualClock clock_;
};

}  // namespace platform
