// What the door's waits on the real machine look after, and the timer's own
// short waits: the idle call, the millisecond sleep (the pause after the
// start-up's banner) and the driver's wait for a received byte. The event
// waits of the library are event_wait.h. Each wait is one poll() (a wait
// of a length, or until input, repeats it only for the rest of its time)
// over everything that can change while the door waits (the
// caller's lines, the console keyboard, the screen, the board's SIGHUP), so
// that between two waits nothing needs a system call to be looked at:
//   - before it waits, every source hands its held output to the kernel
//     (a line's queued bytes, the screen's echo), in one call each;
//   - during the wait each source's descriptors are watched, and what the
//     poll reports on them is told to the source (input has come, the peer
//     has hung up, there is room for held output again);
//   - a wait for input ends early once a source has input; a sleep lasts
//     its whole time whatever is reported.
#pragma once

#include <poll.h>

#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace dovian::platform::posix {

enum class WaitKind {
  kInput,  // ends early when input comes
  kSleep,  // lasts its whole time
};

// Something the door's waits look after.
class InputWatch {
 public:
  virtual ~InputWatch() = default;
  // True when input is already waiting here; a wait for input then ends.
  virtual bool InputBuffered() = 0;
  // Hands held output to the kernel without waiting.
  virtual void Push() {}
  // Adds the descriptors to watch during a wait of `kind`, each with the
  // events the source needs to hear of.
  virtual void Watch(std::vector<pollfd>& fds, WaitKind kind) = 0;
  // What the wait's poll reported on one of the descriptors Watch added.
  virtual void Seen(const pollfd&) {}
  // A moment at which the source must be looked at again although none of
  // its descriptors may say anything (an Esc whose gap runs out); none by
  // default.
  virtual std::optional<std::chrono::steady_clock::time_point> WakeAt() { return std::nullopt; }
};

// Waits at most `maxMillis` milliseconds, returning early when any of
// `sources` has input waiting.
void WaitForInput(std::span<InputWatch* const> sources, int maxMillis);
// Sleeps `millis` milliseconds, looking after `sources` meanwhile.
void SleepWatching(std::span<InputWatch* const> sources, int millis);

}  // namespace dovian::platform::posix
