/*
 * Drives a simulated driver port by port: each test scripts the caller, makes driver calls through
 * the fixture's helpers and then checks the status bits, the line and the call record. All ports
 * share one virtual clock, which moves only when a test advances it or a receive waits for bytes
 * still to come, so times are exact and no test sleeps. The order of steps matters, because a port
 * keeps its queue, carrier and script position from one step to the next.
 */
#include "tests/sim/sim_fossil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {
namespace {

using namespace std::chrono_literals;
using dovian::platform::kStatusCarrier;
using dovian::platform::kStatusInputReady;
using dovian::platform::kStatusOutputEmpty;
using F = FossilFunction;

class SimFossilTest : public ::testing::Test {
 protected:
  std::uint16_t Call(F function, std::uint8_t argument = 0, std::uint16_t port = 0) {
    return fossil.Call(function, argument, port);
  }
  // Transmits byte by byte and stops at the first one the driver refuses, so on a slow line the
  // clock must be advanced first to make room.
  void Send(std::string_view text, std::uint16_t port = 0) {
    for (const char c : text)
      ASSERT_EQ(Call(F::kTransmitNoWait, static_cast<std::uint8_t>(c), port), 1);
  }
  // True only when all of `bits` are set, so EXPECT_FALSE on a combined mask would pass with just
  // one missing. Each look is itself a recorded status call.
  bool Has(std::uint16_t bits, std::uint16_t port = 0) {
    return (Call(F::kStatus, 0, port) & bits) == bits;
  }
  // The character is the low byte of the answer. With no input waiting the call moves the clock to
  // the next arrival.
  std::string Receive(std::size_t count) {
    std::string got;
    while (got.size() < count) got.push_back(static_cast<char>(Call(F::kReceiveWait) & 0xFF));
    return got;
  }

  // Must stay ahead of `fossil`, which is built from a reference to it.
  SimClock clock;
  SimFossil fossil{clock};
};

TEST_F(SimFossilTest, DriverPresenceAndUnknownPortDefaults) {
  EXPECT_EQ(Call(F::kInitialise, 0, 0x1234), 0x1954);
  EXPECT_FALSE(Has(kStatusCarrier, 0x1234));
  fossil.Port(1).SetDriverPresent(false);
  EXPECT_NE(Call(F::kInitialise, 0, 1), 0x1954);

  // New defaults reach only ports first used after this, such as 7.
  fossil.SetPortDefaults({.driverPresent = true, .carrier = true});
  EXPECT_TRUE(Has(kStatusCarrier | kStatusOutputEmpty, 7));
  EXPECT_FALSE(Has(kStatusCarrier, 0x1234));  // already made from the old defaults
}

TEST_F(SimFossilTest, CallerBytesArriveAtTheirTimeAndReceiveWaitJumpsToThem) {
  SimPort& port = fossil.Port(0);
  port.CallerSends("ab", 20ms);
  port.CallerSends("Z");  // at once, so ahead of the later bytes
  EXPECT_EQ(Receive(1), "Z");
  EXPECT_FALSE(Has(kStatusInputReady));
  EXPECT_EQ(Receive(2), "ab");
  // The test never advanced the clock: waiting for "ab" did.
  EXPECT_EQ(clock.Elapsed(), 20ms);
  // With nothing left in the script the wait could never end, so it throws instead of hanging.
  EXPECT_THROW(Call(F::kReceiveWait), WaitedTooLong);
}

TEST_F(SimFossilTest, ReactiveScriptAnswersEachTextInTurn) {
  SimPort& port = fossil.Port(0);
  port.SetCarrier(true);
  port.When("Name? ", "John\r", 5ms);
  port.When("Name? ", "Doe\r");  // needs a second prompt after the first match

  Send("Your Name? ");
  EXPECT_FALSE(Has(kStatusInputReady));
  clock.Advance(5ms);
  EXPECT_EQ(Receive(5), "John\r");
  EXPECT_EQ(port.RepliesLeft(), 1u);
  // The second prompt is split over two sends: "Name" alone matches nothing, and "? " completes
  // it.
  Send("Last Name");
  EXPECT_FALSE(Has(kStatusInputReady));
  Send("? ");
  EXPECT_EQ(Receive(4), "Doe\r");
  EXPECT_EQ(port.LineText(), "Your Name? Last Name? ");
}

TEST_F(SimFossilTest, TheCallerHangsUpOnceTheTextHasBeenSentAfterTheRepliesBeforeIt) {
  SimPort& port = fossil.Port(0);
  port.SetCarrier(true);
  port.When("Name? ", "John\r");
  port.HangUpWhen("More? ", 1s);

  // The first "More? " is used up: the search for the hang-up text starts after the "Name? " that
  // matched, so a fresh "More? " is needed below.
  Send("More? Name? ");  // the hang-up waits for the reply's text first
  EXPECT_EQ(Receive(5), "John\r");
  Send("Listing. More");
  EXPECT_TRUE(Has(kStatusCarrier));
  Send("? ");
  clock.Advance(999ms);
  EXPECT_TRUE(Has(kStatusCarrier));
  clock.Advance(1ms);
  EXPECT_FALSE(Has(kStatusCarrier));
  EXPECT_EQ(port.RepliesLeft(), 0u);
}

TEST_F(SimFossilTest, CarrierDropsAfterTheKthByteOnScheduleAndOnDtrLow) {
  SimPort& port = fossil.Port(0);
  port.SetCarrier(true);
  port.DropCarrierAfterBytes(3);
  Send("ab");
  EXPECT_TRUE(Has(kStatusCarrier));
  Send("c");
  EXPECT_FALSE(Has(kStatusCarrier));

  port.SetCarrierAt(1s, true);
  port.SetCarrierAt(2s, false);
  clock.Advance(1s);
  EXPECT_TRUE(Has(kStatusCarrier));
  clock.Advance(1s);
  EXPECT_FALSE(Has(kStatusCarrier));

  // Both scheduled changes are past, so nothing but DTR can drop this carrier.
  port.SetCarrier(true);
  Call(F::kDtr, 0);
  EXPECT_FALSE(port.Dtr());
  EXPECT_FALSE(Has(kStatusCarrier));

  port.SetHangUpOnDtrLow(false);
  port.SetCarrier(true);
  Call(F::kDtr, 0);
  EXPECT_TRUE(Has(kStatusCarrier));
}

TEST_F(SimFossilTest, SlowLineFillsItsBufferAndDrainsAtItsRate) {
  SimPort& port = fossil.Port(0);
  // Traced: "ab" fills the buffer at 0 ms and 'c' is refused; at 1 ms 'a' has drained and 'c'
  // fits; at 2 ms 'c' is still queued; at 3 ms the buffer is empty. The refused 'c' leaves nothing
  // on the line.
  port.SetOutputBuffer(2, 1000);  // one byte a millisecond
  Send("ab");
  EXPECT_EQ(Call(F::kTransmitNoWait, 'c'), 0);
  EXPECT_FALSE(Has(kStatusOutputEmpty));
  clock.Advance(1ms);
  Send("c");
  clock.Advance(1ms);
  EXPECT_FALSE(Has(kStatusOutputEmpty));
  clock.Advance(1ms);
  EXPECT_TRUE(Has(kStatusOutputEmpty));
  EXPECT_EQ(port.LineText(), "abc");

  // No time passes before the purge, so both bytes are still queued and count as purged.
  Send("de");
  Call(F::kPurgeOutput);
  EXPECT_TRUE(Has(kStatusOutputEmpty));
  EXPECT_EQ(port.PurgedOutput(), 2u);

  port.CallerSends("xyz");
  Call(F::kPurgeInput);
  EXPECT_FALSE(Has(kStatusInputReady));
  EXPECT_EQ(port.PurgedInput(), 3u);
}

// A UTF-8 port puts each upper byte on the line as its character, counts
// the line's bytes in its buffer and takes a character whole or not at
// all; the local screen, the input and a hang-up scripted at a count of
// the door's bytes are the same as on any port.
TEST_F(SimFossilTest, Utf8PortSendsCharactersWholeAndKeepsEverythingElse) {
  SimPort& port = fossil.Port(0);
  fossil.SendUtf8(0);
  EXPECT_TRUE(port.SendsUtf8());
  EXPECT_FALSE(fossil.Port(1).SendsUtf8());
  port.SetOutputBuffer(4, 1000);  // one byte a millisecond
  port.SetCarrier(true);
  port.DropCarrierAfterBytes(4);
  Send("a\xC9");  // 1 + 3 bytes: the buffer is full
  EXPECT_EQ(Call(F::kTransmitNoWait, 'b'), 0);
  clock.Advance(1ms);
  EXPECT_EQ(Call(F::kTransmitNoWait, 0xBA), 0) << "three bytes do not fit in one";
  // One byte has drained, leaving three queued, so a plain character just fits. After 3 ms more
  // one byte is left and the three of the next character fit.
  Send("b");
  clock.Advance(3ms);
  Send("\xBA");
  EXPECT_EQ(port.LineText(), "a\u2554b\u2551");
  // The door sent four bytes (a, C9h, b, BAh) while the line holds eight; refused bytes do not
  // count towards the drop.
  EXPECT_FALSE(Has(kStatusCarrier)) << "dropped after the door's fourth byte";
  Call(F::kLocalWrite, 0xC9);
  EXPECT_EQ(port.LocalScreenText(), "\xC9");
  port.CallerSends("\x82");
  EXPECT_EQ(Receive(1), "\x82");

  // A buffer smaller than one character still moves it when it is empty.
  SimPort& small = fossil.Port(2);
  fossil.SendUtf8(2);
  small.SetOutputBuffer(1, 1000);
  // Three bytes go into a buffer of one, so 'x' has to wait the full 3 ms until they have drained.
  Send("\xC9", 2);
  EXPECT_EQ(Call(F::kTransmitNoWait, 'x', 2), 0);
  clock.Advance(3ms);
  Send("x", 2);
  EXPECT_EQ(small.LineText(), "\u2554x");
}

TEST_F(SimFossilTest, RecordsEveryCallAndKeepsLineAndLocalScreenApart) {
  // Moves off zero so that the recorded time below cannot be a mere default.
  clock.Advance(7ms);
  Call(F::kInitialise, 0, 3);
  Call(F::kDtr, 1, 3);
  Call(F::kFlowControl, 0xFF, 3);
  Call(F::kSetRate, 0xA3, 3);
  Call(F::kLocalWrite, 'L', 3);
  Call(F::kTransmitNoWait, 'T', 3);

  EXPECT_EQ(fossil.CountCalls(F::kDtr, 1), 1);
  EXPECT_EQ(fossil.CountCalls(F::kDtr, 0), 0);
  // The one set-rate call was on port 3, so the port filter alone rules it out.
  EXPECT_EQ(fossil.CountCalls(F::kSetRate, std::nullopt, 0), 0);
  ASSERT_EQ(fossil.CallsOf(F::kInitialise).size(), 1u);
  const FossilCall init = fossil.CallsOf(F::kInitialise)[0];
  EXPECT_EQ(init.port, 3);
  EXPECT_EQ(init.at, 7ms);
  EXPECT_EQ(init.result, 0x1954);
  // Exact because the test calls the driver directly; a Has() anywhere above would add a status
  // call.
  EXPECT_EQ(fossil.Calls().size(), 6u);

  const SimPort& port = fossil.Port(3);
  EXPECT_EQ(port.RateArgument(), 0xA3);
  EXPECT_EQ(port.FlowControl(), 0xFF);
  EXPECT_EQ(port.LineText(), "T");
  EXPECT_EQ(port.LocalScreenText(), "L");
}

}  // namespace
}  // namespace sim
