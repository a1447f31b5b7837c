// The door's waits on the real machine (platform/event_wait.h): each wait
// is one poll() over every descriptor that can end it or that holds output,
// with one deadline on the monotonic clock, so a door that waits makes no
// system call until something happens:
//   - first every source hands its held output to the kernel (the lines'
//     queues, the screen's echo), one call each;
//   - then the port, the keyboard and the hang-up watch are looked at; what
//     the wait is for may already be there;
//   - the poll's time-out is the nearest of the deadline, the moment the
//     port's held output reaches its stuck limit and the sources' own
//     moments (an Esc's gap, a serial line's look at DCD);
//   - what the poll reports is told to its source, and the looks repeat.
// A poll that comes back early with nothing for the wait (the screen took
// bytes, a clock run fast for a test cut its time-out short) is made again
// for the rest of the time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "door/platform/event_wait.h"
#include "door/platform/posix/system/input_watch.h"

namespace dovian::platform::posix {

// One port as a wait sees it.
struct PortView {
  bool carrier = false;
  bool inputReady = false;
  bool outputRoom = true;
  // Line::HeldSince of the port's line.
  std::optional<std::chrono::steady_clock::time_point> heldSince;
};

// Everything a wait looks at on this machine.
struct WaitSources {
  // Pushed, watched and told at every wait: the lines, the screen, the
  // hang-up watch.
  std::vector<InputWatch*> always{};
  // Watched only by a wait that takes local keys: a key nobody asked for
  // would otherwise end every poll at once.
  InputWatch* keyboard = nullptr;
  // A key already decoded and waiting, which no poll would report.
  std::function<bool()> keyWaiting{};
  // The port a wait is for, as it stands now.
  std::function<PortView(std::uint16_t)> port{};
  // The board's SIGHUP has been seen.
  std::function<bool()> hungUp{};
};

// The machine's waits and monotonic clock over `sources`, whose parts must
// outlive it.
std::unique_ptr<EventWait> MakePosixEventWait(WaitSources sources);

}  // namespace dovian::platform::posix
