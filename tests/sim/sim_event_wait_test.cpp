/*
 * A table of scripted situations is played against the simulated waits, each checked for why the
 * wait ended and for the exact virtual time at which it did. The cases come in pairs where it
 * matters: the same event is scripted once for a wait that asks for it and once for a wait that
 * does not, which must run on to its deadline. A separate test covers a wait that nothing can end.
 */
#include "tests/sim/sim_event_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/sim/sim_machine.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using dovian::platform::kNoDeadline;
using dovian::platform::WaitEnd;
using dovian::platform::WaitFor;
using F = FossilFunction;

// The script runs before the wait and sets up what will happen; deadline is a moment in virtual
// milliseconds, equal to the wait's length here because each machine starts at 0.
struct WaitCase {
  const char* name;
  std::function<void(SimMachine&)> script;
  WaitFor what;
  std::uint64_t deadline;
  WaitEnd end;
  Nanos at;  // the virtual time at which the wait ends
};

// Each wait moves the clock straight to the first thing it is for, or to
// its deadline, never past either, and never for something it is not for.
TEST(SimEventWaitTest, AWaitEndsAtTheFirstEventItIsForOrAtItsDeadline) {
  // Carrier is up from the start in the cases that use this, so a later loss of it is a real
  // change.
  const auto caller = [](SimMachine& m) { m.fossil.Port(0).SetCarrier(true); };
  const WaitCase cases[] = {
      {"a byte already waiting ends the wait at once",
       [&](SimMachine& m) {
         caller(m);
         m.fossil.Port(0).CallerSends("x");
       },
       {.input = true},
       5000,
       WaitEnd::kReady,
       0ms},
      {"a byte at 2 s",
       [&](SimMachine& m) {
         caller(m);
         m.fossil.Port(0).CallerSends("x", 2s);
       },
       {.input = true},
       5000,
       WaitEnd::kReady,
       2s},
      {"a byte after the deadline is not waited for",
       [&](SimMachine& m) {
         caller(m);
         m.fossil.Port(0).CallerSends("x", 9s);
       },
       {.input = true},
       5000,
       WaitEnd::kDeadline,
       5s},
      {"a byte on another port does not end it",
       [&](SimMachine& m) {
         caller(m);
         m.fossil.Port(1).CallerSends("x", 1s);
       },
       {.input = true},
       5000,
       WaitEnd::kDeadline,
       5s},
      {"a local key ends only a wait that takes keys",
       [&](SimMachine& m) {
         caller(m);
         m.keyboard.Type("k", 1s);
       },
       {.input = true},
       3000,
       WaitEnd::kDeadline,
       3s},
      {"a local key at 1 s",
       [&](SimMachine& m) {
         caller(m);
         m.keyboard.Type("k", 1s);
       },
       {.input = true, .localKey = true},
       3000,
       WaitEnd::kReady,
       1s},
      {"a hang-up at 4 s",
       [&](SimMachine& m) {
         caller(m);
         // With no deadline, the hang-up is the one thing that can end this wait; if it went
         // unnoticed, the clock would throw instead.
         m.fossil.Port(0).SetCarrierAt(4s, false);
       },
       {.input = true, .carrier = true},
       kNoDeadline,
       WaitEnd::kCarrier,
       4s},
      {"a hang-up ends only a wait that watches the carrier",
       [&](SimMachine& m) {
         caller(m);
         m.fossil.Port(0).SetCarrierAt(4s, false);
       },
       {.input = true},
       6000,
       WaitEnd::kDeadline,
       6s},
      {"a carrier that comes up is a change too",
       [](SimMachine& m) { m.fossil.Port(0).SetCarrierAt(1s, true); },
       {.carrier = false},
       5000,
       WaitEnd::kCarrier,
       1s},
      {"room when one byte has drained",
       [&](SimMachine& m) {
         caller(m);
         // Two bytes fill the buffer, and at 4 bytes a second the first has left after 250 ms,
         // which makes room.
         m.fossil.Port(0).SetOutputBuffer(2, 4);
         m.fossil.Call(F::kTransmitNoWait, 'a', 0);
         m.fossil.Call(F::kTransmitNoWait, 'b', 0);
       },
       {.outputRoom = true},
       5000,
       WaitEnd::kReady,
       250ms},
      {"output nobody reads reaches its stuck limit",
       [&](SimMachine& m) {
         caller(m);
         m.fossil.Port(0).SetOutputBuffer(2, 4);
         // Nothing drains any more, so room never comes and the 300 s limit is reached before the
         // deadline at 400 s.
         m.fossil.Port(0).StopReading();
         m.fossil.Call(F::kTransmitNoWait, 'a', 0);
         m.fossil.Call(F::kTransmitNoWait, 'b', 0);
       },
       {.outputRoom = true, .stuckMillis = 300'000},
       400'000,
       WaitEnd::kStuck,
       300s},
      {"output that drains is never stuck",
       [&](SimMachine& m) {
         caller(m);
         m.fossil.Port(0).SetOutputBuffer(0, 1);
         // Ten bytes at one a second need about 10 s, far more than the 3 s limit, but bytes keep
         // leaving, so the held time never gets that far.
         for (int i = 0; i < 10; ++i) m.fossil.Call(F::kTransmitNoWait, 'a', 0);
       },
       {.input = true, .stuckMillis = 3000},
       20'000,
       WaitEnd::kDeadline,
       20s},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case keeps clocks and scripts from leaking into the next.
    SimMachine m;
    c.script(m);
    EXPECT_EQ(m.events.Wait(c.what, c.deadline), c.end);
    EXPECT_EQ(m.clock.Elapsed(), c.at);
    // The expected times are whole milliseconds, so the rounding up does not show.
    EXPECT_EQ(m.events.MonotonicMillis(),
              static_cast<std::uint64_t>(c.at / std::chrono::milliseconds(1)));
  }
}

TEST(SimEventWaitTest, AWaitForWhatNoScriptDeliversFailsTheTestInsteadOfHanging) {
  SimMachine m;
  m.fossil.Port(0).SetCarrier(true);
  // The carrier is not watched and no byte is scripted, so the wait finds no next event and no
  // deadline.
  EXPECT_THROW(m.events.Wait({.input = true}, kNoDeadline), WaitedTooLong);
}

}  // namespace
}  // namespace sim
