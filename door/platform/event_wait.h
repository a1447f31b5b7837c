// The door's one way of waiting: until a byte comes on a port, a port's
// output queue has room, a local key is pressed, a line hangs up or the
// board signals a hang-up, or a deadline on the monotonic clock passes,
// whichever comes first. Every wait of the library is one such call, never
// a chain of short sleeps, so a door that waits costs nothing until
// something happens.
//
// A wait first hands the output every line holds to its line (the door's
// queued bytes go out at waits, when a queue is full, and at the end of the
// run), and it is where a line finds out that its peer has gone.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace dovian::platform {

// A deadline for a wait that has none: it ends only on an event.
inline constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();

// What a wait is for. The board's hang-up signal ends every wait.
struct WaitFor {
  std::uint16_t port = 0;   // the port the events below are about
  bool input = false;       // a received byte waiting on `port`
  bool outputRoom = false;  // room for one more byte in `port`'s output
  bool localKey = false;    // a key waiting on the local keyboard
  // Set: the wait ends once `port`'s carrier differs from this (the carrier
  // the caller's watch expects), also when it already does at the start.
  std::optional<bool> carrier{};
  // Above 0: the wait also ends once `port` has held output for this many
  // milliseconds with its line taking none of it (a caller who reads
  // nothing). 0: held output never ends the wait.
  std::uint32_t stuckMillis = 0;
};

// Why a wait ended. When several hold at once the first listed wins.
enum class WaitEnd : std::uint8_t {
  kReady,     // something the wait was for is there, perhaps already before it began
  kCarrier,   // the port's carrier is not the one expected, or the board signalled a hang-up
  kStuck,     // the port's output has not moved for stuckMillis
  kDeadline,  // nothing of the above before the deadline
};

class EventWait {
 public:
  virtual ~EventWait() = default;
  // Milliseconds since a moment fixed for the run, rounded up, so that a
  // deadline of now + n milliseconds never comes before n have passed;
  // never goes back and does not follow changes of the wall clock.
  virtual std::uint64_t MonotonicMillis() = 0;
  // Waits as above, until the clock reaches `deadline` at the latest
  // (kNoDeadline: no limit); kDeadline says it has, and only then. Returns
  // at once when what it waits for is already there, or when the deadline
  // has passed.
  virtual WaitEnd Wait(const WaitFor& what, std::uint64_t deadline) = 0;
};

}  // namespace dovian::platform
