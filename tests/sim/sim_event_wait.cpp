/*
 * A wait is a loop that brings the port up to date, tests the conditions asked for, and otherwise
 * jumps the clock to the earliest moment at which one could change. The order of the tests settles
 * ties: readiness comes first, then carrier, stuck output and the deadline, so a byte that arrives
 * exactly at the deadline still counts.
 */
#include "tests/sim/sim_event_wait.h"

#include <chrono>
#include <optional>
#include <string>

namespace sim {

using dovian::platform::WaitEnd;
using dovian::platform::WaitFor;

// Rounding up means that a deadline of now plus n milliseconds is never less than n away.
std::uint64_t SimEventWait::MonotonicMillis() {
  return static_cast<std::uint64_t>(
      std::chrono::ceil<std::chrono::milliseconds>(clock_.Elapsed()).count());
}

WaitEnd SimEventWait::Wait(const WaitFor& what, std::uint64_t deadline) {
  ++waits_;
  SimPort& port = fossil_.Port(what.port);
  const Nanos started = clock_.Elapsed();
  for (;;) {
    // The port must catch up with the clock first, or the tests below would judge an earlier
    // moment.
    port.Update();
    if ((what.input && port.InputWaiting() > 0) || (what.outputRoom && port.HasRoom()) ||
        (what.localKey && keyboard_.KeyWaiting())) {
      break;
    }
    if (what.carrier && port.Carrier() != *what.carrier) {
      if (clock_.Elapsed() > started) ++waitsThatWaited_;
      return WaitEnd::kCarrier;
    }
    if (what.stuckMillis != 0 && port.HeldFor() >= std::chrono::milliseconds(what.stuckMillis)) {
      if (clock_.Elapsed() > started) ++waitsThatWaited_;
      return WaitEnd::kStuck;
    }
    std::optional<Nanos> next = port.NextEvent(what);
    if (what.localKey) {
      if (const std::optional<Nanos> key = keyboard_.NextKeyAt(); key && (!next || *key < *next)) {
        next = key;
      }
    }
    if (deadline != dovian::platform::kNoDeadline) {
      const Nanos end = std::chrono::milliseconds(deadline);
      if (clock_.Elapsed() >= end) {
        if (clock_.Elapsed() > started) ++waitsThatWaited_;
        return WaitEnd::kDeadline;
      }
      // The deadline caps the jump, so a later event is not reached.
      if (!next || end < *next) next = end;
    }
    if (!next) {
      clock_.WaitForever(std::string(what.input ? "a byte from the caller" : "an event") +
                         " on port " + std::to_string(what.port) + " with no deadline");
    }
    // A time already reached (a key due now behind others) still moves on
    // by a nanosecond, so that the loop cannot stand still.
    clock_.AdvanceTo(*next > clock_.Elapsed() ? *next : clock_.Elapsed() + Nanos{1});
  }
  if (clock_.Elapsed() > started) ++waitsThatWaited_;
  return WaitEnd::kReady;
}

}  // namespace sim
