// Time and the message pump. Device code never asks the OS for time directly:
// tests swap in a virtual clock so that time-outs cost no real time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
  virtual std::uint32_t TickCount() = 0;
  // The same time, for observers (the simulator) whose look must not count as
  // the program's own polling.
  virtual std::uint32_t PeekTickCount() { return TickCount(); }
  virtual void Sleep(std::uint32_t ms) = 0;
  virtual std::uint64_t HighResCounter() = 0;
  virtual std::uint64_t HighResFrequency() = 0;  // counts per second
  // Lets the window system handle pending messages (user input, repaints).
  virtual void ProcessMessages() = 0;
  // The local date and time (a TDateTime) when this clock keeps its own;
  // nothing: the computer's.
  virtual std::optional<double> LocalTime() { return std::nullopt; }
};

// The real clock: a monotonic tick count, thread sleeps, and a pump the
// program installs (the Qt event loop); without one the pump does nothing.
class SystemClock : public Clock {
 public:
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
  std::uint64_t HighResCounter() override;
  std::uint64_t HighResFrequency() override;
  void ProcessMessages() override;

  void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }

 private:
  std::function<void()> pump_;
};

Clock& CurrentClock();
// nullptr restores the system clock. The caller keeps ownership.
void SetClock(Clock* clock);
SystemClock& TheSystemClock();

inline std::uint32_t TickCount() {
  return CurrentClock().TickCount();
}
inline void Sleep(std::uint32_t ms) {
  CurrentClock().Sleep(ms);
}
inline void ProcessMessages() {
  CurrentClock().ProcessMessages();
}

// A pump made while `held` says so runs the window system's other messages
// (painting, timers, the window manager's) and leaves the user's input (keys,
// clicks, the wheel) queued, in its order, for the event loop or a later pump
// to take. nullptr: no input is held.
void HoldUserInputWhile(std::function<bool()> held);
// Whether a pump now leaves the user's input queued.
bool UserInputHeld();
// True once, at the first pump after `held` turned false while it is still
// installed (the holder goes on, now taking the user's input): what the hold
// left queued comes through at that pump.
bool HeldUserInputDue();

// Milliseconds from `start` to now, correct across the 32-bit wrap.
inline std::uint32_t MillisecondsSince(std::uint32_t start) {
  return TickCount() - start;
}

}  // namespace platform
