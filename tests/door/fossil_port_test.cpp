/*
 * Tests the serial port layer on a simulated machine with its own clock, caller line, keyboard and
 * driver. A Rig starts the library and opens a port; a test then changes settings or the line,
 * calls the port, and checks bytes, local screen, error status, driver calls and virtual time. The
 * opening records whether a carrier was there, and later sends, receives and drains compare the
 * line with that record. A difference sets an error or, with an exit code configured, ends the
 * program.
 */
#include "door/fossil_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "tests/sim/sim_machine.h"
#include "tests/sim/sim_runs.h"
#include "tests/support/library_run.h"

namespace {

using namespace std::chrono_literals;
using dovian::ErrCarrierLost;
using dovian::ErrInputTimeout;
using dovian::ErrNoCarrier;
using dovian::ErrNoFossil;
using dovian::ErrOutputTimeout;
using F = dovian::platform::FossilFunction;

// A simulated machine with the library started on it; the caller is on port 0.
struct Rig {
  Rig() { door.LibraryStartup(); }

  // Opens `number` with or without a carrier and answers the opening's code.
  std::int16_t Open(bool carrier, std::uint16_t number = 0, std::uint16_t rate = 0) {
    // Set before the opening, because the opening records this state as the one to expect from
    // then on.
    m.fossil.Port(number).SetCarrier(carrier);
    port.FossilOpen(number, rate);
    // Taking the code clears the status, so a later look at errors.Value() shows just what
    // happened after the opening, even when that gave ErrNoCarrier.
    return door.errors.TakeError();
  }
  // Virtual time since `start`.
  sim::Nanos Since(sim::Nanos start) const { return m.clock.Elapsed() - start; }
  // Reduces the recorded driver calls to their functions, so a test can compare the exact order
  // and not just the counts.
  std::vector<F> Functions() const {
    std::vector<F> functions;
    for (const sim::FossilCall& call : m.fossil.Calls()) functions.push_back(call.function);
    return functions;
  }

  // The order matters: the door is built on the machine, and the two references below refer to
  // parts of the door and the machine.
  sim::SimMachine m;
  dovian::Door door{m.Machine()};
  dovian::FossilPort& port = door.fossil;
  sim::SimPort& line = m.fossil.Port(0);
};

// Inherits a Rig so that a test with one scenario can use its members directly. Tests that loop
// over rows build a new Rig for each row, so no state passes from one to the next.
class FossilPortTest : public ::testing::Test, protected Rig {};

// --- Opening -------------------------------------------------------------------

TEST_F(FossilPortTest, OpeningWithoutADriverTouchesNothingButThePortNumber) {
  // Both records are set to true by hand, so a failed opening that reset either of them would be
  // noticed.
  door.carrier.expectedCarrier = true;
  door.carrier.carrierAtOpen[3] = true;
  m.fossil.Port(3).SetDriverPresent(false);
  door.errors.Set(5);

  port.FossilOpen(3, 2400);

  EXPECT_EQ(door.errors.Value(), ErrNoFossil);
  EXPECT_EQ(door.settings.line.port, 3);
  // The port is released before it is claimed, even here. Initialise then gets no answer from a
  // driver, and no further call goes out.
  EXPECT_EQ(Functions(), (std::vector<F>{F::kDeinitialise, F::kInitialise}));
  EXPECT_TRUE(door.carrier.expectedCarrier);
  EXPECT_TRUE(door.carrier.carrierAtOpen[3]);
}

TEST_F(FossilPortTest, OpeningSetsThePortUpCompletelyWithOrWithoutACarrier) {
  struct Case {
    bool carrier;
    std::int16_t code;
  };
  for (const Case c : {Case{true, 0}, Case{false, ErrNoCarrier}}) {
    SCOPED_TRACE(c.carrier ? "carrier" : "no carrier");
    Rig rig;
    rig.door.errors.Set(5);  // cleared by the opening
    // A missing carrier doesn't stop the setup: ErrNoCarrier comes back, yet the same eight driver
    // calls go out in the same order as with a carrier.
    EXPECT_EQ(rig.Open(c.carrier, 0, 2400), c.code);
    EXPECT_EQ(rig.Functions(),
              (std::vector<F>{F::kDeinitialise, F::kInitialise, F::kDtr, F::kPurgeOutput,
                              F::kFlowControl, F::kBreakCheck, F::kStatus, F::kSetRate}));
    EXPECT_EQ(rig.m.fossil.CountCalls(F::kDtr, 1), 1);
    EXPECT_EQ(rig.line.FlowControl(), 0xFF);
    EXPECT_EQ(rig.line.BreakCheck(), 0x00);
    // The code 0xA0 for 2400 bit/s plus the character format 3.
    EXPECT_EQ(rig.line.RateArgument(), 0xA3);
    EXPECT_EQ(rig.door.carrier.expectedCarrier, c.carrier);
    EXPECT_EQ(rig.door.carrier.carrierAtOpen[0], c.carrier);
  }
}

TEST_F(FossilPortTest, APortAboveSevenKeepsItsOwnCarrierRecord) {
  EXPECT_EQ(Open(true, 12), 0);
  EXPECT_EQ(Open(false, 0), ErrNoCarrier);
  EXPECT_TRUE(door.carrier.carrierAtOpen[12]);
  EXPECT_FALSE(door.carrier.carrierAtOpen[0]);
  // The record goes by the full port number. If it were cut to its low bits, a port such as 0xFFFF
  // could share an entry with a smaller one; here port 12 must keep its true.
  EXPECT_EQ(Open(false, 0xFFFF), ErrNoCarrier);
  EXPECT_TRUE(door.carrier.carrierAtOpen[12]);
}

TEST_F(FossilPortTest, OpeningWithRateZeroLeavesTheRateAloneAndTheHighestRateSends20h) {
  Open(true, 0, 0);
  EXPECT_EQ(m.fossil.CountCalls(F::kSetRate), 0);
  Open(true, 0, 38400);
  EXPECT_EQ(line.RateArgument(), 0x20 + 3);
}

TEST(SetBaudTest, SendsTheRateCodeOfTheTenthsPlusTheCharacterFormat) {
  struct Case {
    std::uint16_t rate;
    std::uint16_t lineSettings;
    std::optional<std::uint8_t> argument;
  };
  // The rate is divided by ten before it is looked up: 2409 gives 240 and counts as 2400, while
  // 2410 gives 241 and matches nothing. The format is added to the code, so 2400 with 0x1A gives
  // 0xA0 + 0x1A = 0xBA. An empty argument means that no call reaches the driver.
  const Case cases[] = {
      {300, 3, 0x43},   {1200, 3, 0x83},    {2400, 3, 0xA3},  {2409, 3, 0xA3},
      {4800, 3, 0xC3},  {9600, 3, 0xE3},    {19200, 3, 0x03}, {38400, 3, 0x23},
      {38409, 3, 0x23}, {2400, 0x1A, 0xBA}, {2410, 3, {}},    {600, 3, {}},
      {14400, 3, {}},   {57600, 3, {}},     {0, 3, {}},       {299, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " bit/s, format " + std::to_string(c.lineSettings));
    Rig rig;
    rig.door.settings.characterFormat = c.lineSettings;
    rig.port.SetBaud(c.rate);
    EXPECT_EQ(rig.line.RateArgument(), c.argument);
    EXPECT_EQ(rig.m.fossil.CountCalls(F::kSetRate), c.argument ? 1 : 0);
  }
}

// --- Sending ---------------------------------------------------------------------

TEST(SendCharTest, EchoesLocallyWithEitherFlagAndWithoutACarrierTransmitsNothing) {
  struct Case {
    bool carrier;
    std::uint8_t localEcho;
    std::uint8_t localKeyboard;
    std::string line;
    std::string screen;
  };
  // The local keyboard flag turns on the echo just as the echo flag does. The rows without a
  // carrier raise no error, because the port was opened that way and nothing has changed since.
  const Case cases[] = {
      {true, 0, 0, "x", ""}, {true, 1, 0, "x", "x"}, {true, 0, 1, "x", "x"},
      {false, 0, 0, "", ""}, {false, 1, 0, "", "x"}, {false, 0, 1, "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "carrier " << c.carrier << " echo " << +c.localEcho
                                      << " keyboard " << +c.localKeyboard);
    Rig rig;
    rig.Open(c.carrier);
    rig.door.settings.line.localEcho = c.localEcho;
    rig.door.settings.line.localKeyboard = c.localKeyboard;
    rig.port.SendChar('x');
    EXPECT_EQ(rig.line.LineText(), c.line);
    EXPECT_EQ(rig.line.LocalScreenText(), c.screen);
    EXPECT_EQ(rig.door.errors.Value(), 0);
    EXPECT_EQ(rig.m.fossil.CountCalls(F::kTransmitNoWait), c.carrier ? 1 : 0);
  }
}

TEST_F(FossilPortTest, IgnoringTheCarrierStillTransmitsAndWaitsForRoomInTheBuffer) {
  Open(false);
  door.settings.line.ignoreCarrier = 1;
  door.settings.timeoutSecs = 5;
  line.SetOutputBuffer(1, 1);  // one byte of room, one byte a second
  port.SendChar('a');
  const sim::Nanos start = m.clock.Elapsed();
  // The first byte fills the buffer, so this one waits about a second until the line has taken it,
  // well within the five-second time-out.
  port.SendChar('b');
  EXPECT_EQ(line.LineText(), "ab");
  EXPECT_GE(Since(start), 1s);
  EXPECT_LT(Since(start), 1s + 20ms);
  EXPECT_EQ(door.errors.Value(), 0);
}

TEST_F(FossilPortTest, TimeoutZeroSendsWithASingleAttemptAndDropsTheCharacterWithoutError) {
  Open(true);
  door.settings.timeoutSecs = 0;
  line.SetOutputBuffer(1, 1);
  port.SendChar('a');
  // The buffer is full, so 'b' is offered once and given up. Zero means no waiting for a send,
  // whereas for a receive it means no time-out.
  port.SendChar('b');
  EXPECT_EQ(line.LineText(), "a");
  EXPECT_EQ(m.fossil.CountCalls(F::kTransmitNoWait, 'b'), 1);
  EXPECT_EQ(door.errors.Value(), 0);
}

TEST_F(FossilPortTest, ALostCarrierReplacesAnEarlierErrorAndSkipsTheLocalEcho) {
  Open(true);
  door.settings.line.localEcho = 1;
  line.SetCarrier(false);
  // SendChar checks the carrier even with an error pending, and ErrCarrierLost overwrites the 5.
  // SendText differs: it sends nothing while an error is set and leaves that error alone.
  door.errors.Set(5);
  port.SendChar('x');
  EXPECT_EQ(door.errors.Value(), ErrCarrierLost);
  EXPECT_EQ(line.LineText(), "");
  EXPECT_EQ(line.LocalScreenText(), "");
}

TEST(CarrierChangeTest, ACarrierComingUpAfterAnOpeningWithoutOneIsAChangeToo) {
  enum class Op { kSend, kReceive, kDrain };
  for (const Op op : {Op::kSend, Op::kReceive, Op::kDrain}) {
    for (const std::uint8_t exitCode : {std::uint8_t{0}, std::uint8_t{8}}) {
      SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(op) << " exit " << +exitCode);
      Rig rig;
      rig.Open(false);
      rig.line.SetCarrier(true);
      // With exit code 0 the operation returns and sets ErrCarrierLost. Another value ends the
      // program with that value as its status, which CatchExit turns into a result the test can
      // inspect.
      rig.door.settings.line.carrierExitCode = exitCode;
      // A value that ReceiveChar isn't expected to give, so the 0 checked below must come from the
      // call.
      std::uint8_t received = 0xAA;
      const sim::RunResult result = sim::CatchExit([&] {
        switch (op) {
          case Op::kSend:
            rig.port.SendChar('x');
            break;
          case Op::kReceive:
            received = rig.port.ReceiveChar();
            break;
          case Op::kDrain:
            rig.port.DrainOutput();
            break;
        }
      });
      EXPECT_EQ(result.exited, exitCode != 0);
      if (exitCode != 0) {
        EXPECT_EQ(result.status, exitCode);
      } else {
        EXPECT_EQ(rig.door.errors.Value(), ErrCarrierLost);
        if (op == Op::kReceive) {
          EXPECT_EQ(received, 0);
        }
      }
    }
  }
}

TEST_F(FossilPortTest, SendTextStopsAtAnErrorBeforeOrDuringTheText) {
  Open(true);
  door.errors.Set(7);
  port.SendText("abc");
  EXPECT_EQ(line.LineText(), "");
  EXPECT_EQ(door.errors.Value(), 7);

  door.errors.Set(0);
  // The carrier goes after "ab", so the attempt to send 'c' finds the change, and the rest of the
  // text is not tried.
  line.DropCarrierAfterBytes(2);
  port.SendText("abcdef");
  EXPECT_EQ(line.LineText(), "ab");
  EXPECT_EQ(door.errors.Value(), ErrCarrierLost);
}

// A driver that takes runs changes nothing a caller, a sysop or a board can
// see: the same bytes on the line and the local screen, the same error or
// exit, at the same virtual time, as when every byte goes alone and every
// write ends with its drain.
TEST(SendTextInRunsTest, RunsGiveTheLineTheScreenAndTheStatusOfByteByByte) {
  // Static, so the script lambdas below can use it without a capture. Its 41 bytes mix plain text,
  // line ends, a colour sequence and bytes above 127.
  static constexpr std::string_view kText =
      "Hello, caller\r\n\x1b[0;40;1;33m\xC9\xCD New files\r\n";
  struct Case {
    const char* what;
    // Runs after the opening and before the text is sent, so it can change settings, shape the
    // line or plant an error.
    std::function<void(Rig&)> script;
    bool carrier = true;
  };
  // Seven bytes are "Hello, ", so those drops fall inside the first line. On the line that stops
  // reading, 8 of the 41 bytes fit the buffer and the other 33 time out after a second each, which
  // stays well below the 300-second limit for stuck output.
  const Case cases[] = {
      {"the carrier holds", [](Rig&) {}},
      {"no local echo", [](Rig& r) { r.door.settings.line.localEcho = 0; }},
      {"the carrier drops during the text", [](Rig& r) { r.line.DropCarrierAfterBytes(7); }},
      {"the carrier drops and ends the program",
       [](Rig& r) {
         r.line.DropCarrierAfterBytes(7);
         r.door.settings.line.carrierExitCode = 8;
       }},
      {"the carrier drops with the last byte",
       [](Rig& r) { r.line.DropCarrierAfterBytes(kText.size()); }},
      {"the carrier drops once the screen shows a word",
       [](Rig& r) { r.line.SetCarrierWhenShown("calle", false); }},
      {"a slow line: bytes wait for room", [](Rig& r) { r.line.SetOutputBuffer(4, 50); }},
      {"a UTF-8 caller on a slow line",
       [](Rig& r) {
         r.m.fossil.SendUtf8(0);
         r.line.SetOutputBuffer(5, 100);
       }},
      {"a line that stops reading: bytes time out",
       [](Rig& r) {
         r.door.settings.timeoutSecs = 1;
         r.line.SetOutputBuffer(8, 1);
         r.line.StopReading();
       }},
      {"an error already pending", [](Rig& r) { r.door.errors.Set(7); }},
      {"no carrier at opening", [](Rig&) {}, false},
  };
  struct Outcome {
    std::string line;
    std::string screen;
    std::int16_t error = 0;
    sim::RunResult end;
    // Virtual time at the end, so runs that wait for longer or shorter than single bytes do would
    // fail the comparison.
    sim::Nanos at{0};
    int runs = 0;
    bool seen = false;
  };
  // Plays a row on a fresh Rig. The two modes differ just in the port that gets the text and the
  // drain.
  auto send = [&](const Case& c, bool inRuns) {
    Rig rig;
    rig.Open(c.carrier);
    rig.door.settings.line.localEcho = 1;
    rig.door.settings.timeoutSecs = 10;
    c.script(rig);
    sim::SimRuns runs(rig.m.fossil);
    // Shares the door's settings, error status and carrier record, so the opening made through
    // rig.port holds for this port too.
    dovian::FossilPort runPort(runs, rig.door.settings, rig.door.errors, rig.door.carrier,
                               rig.door.driver, rig.door.keyboard, rig.door.runtime);
    dovian::FossilPort& port = inRuns ? runPort : rig.port;
    Outcome out;
    out.end = sim::CatchExit([&] {
      out.seen = port.SendText(kText);
      // The end of a write statement: the drain, left out after a run that
      // has just found the carrier as expected.
      if (!out.seen) port.DrainOutput();
    });
    out.line = rig.line.LineText();
    out.screen = rig.line.LocalScreenText();
    out.error = rig.door.errors.Value();
    out.at = rig.m.clock.Elapsed();
    out.runs = runs.Runs();
    return out;
  };
  int endedWithARun = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome alone = send(c, false);
    const Outcome runs = send(c, true);
    EXPECT_FALSE(alone.seen) << "byte by byte, every write ends with its drain";
    // Counted over all rows for the check after the loop. Without it the comparisons could pass
    // although the shortcut past the drain was never taken.
    endedWithARun += runs.seen ? 1 : 0;
    EXPECT_EQ(runs.line, alone.line);
    EXPECT_EQ(runs.screen, alone.screen);
    EXPECT_EQ(runs.error, alone.error);
    EXPECT_EQ(runs.end.exited, alone.end.exited);
    EXPECT_EQ(runs.end.status, alone.end.status);
    EXPECT_EQ(runs.at, alone.at);
    // Runs only where the carrier is expected, and not once an error stops
    // the text.
    EXPECT_EQ(runs.runs > 0, c.carrier && alone.error != 7);
  }
  EXPECT_GT(endedWithARun, 0) << "no drain was ever left out";
}

// --- Receiving -------------------------------------------------------------------

TEST_F(FossilPortTest, ReceivingTakesAWaitingByteAtOnceAndTimesOutWithCrAtItsDeadline) {
  Open(true);
  door.settings.timeoutSecs = 2;
  line.CallerSends("x");
  sim::Nanos start = m.clock.Elapsed();
  EXPECT_EQ(port.ReceiveChar(), 'x');
  EXPECT_EQ(Since(start), 0ms);
  // A byte that is already there is taken without waiting for an event.
  EXPECT_EQ(m.events.Waits(), 0u);
  EXPECT_EQ(door.errors.Value(), 0);

  start = m.clock.Elapsed();
  // A time-out answers CR, the same byte as a caller's Enter key, so the status is needed to tell
  // the two apart.
  EXPECT_EQ(port.ReceiveChar(), '\r');
  // At the deadline, within the clock's millisecond.
  EXPECT_GE(Since(start), 2s);
  EXPECT_LT(Since(start), 2s + 1ms);
  EXPECT_EQ(m.events.Waits(), 1u) << "one wait to the deadline, not a chain of steps";
  EXPECT_EQ(door.errors.Value(), ErrInputTimeout);
}

// The time-out runs from the start of each call: a byte that comes before
// it is taken, however late; one after it stays for the next call.
TEST_F(FossilPortTest, AByteBeforeTheDeadlineIsTakenAndOneAfterItWaitsForTheNextCall) {
  Open(true);
  door.settings.timeoutSecs = 1;
  line.CallerSends("y", m.clock.Elapsed() + 999ms);
  EXPECT_EQ(port.ReceiveChar(), 'y');
  EXPECT_EQ(door.errors.TakeError(), 0);

  line.CallerSends("z", m.clock.Elapsed() + 1001ms);
  EXPECT_EQ(port.ReceiveChar(), '\r');
  EXPECT_EQ(door.errors.TakeError(), ErrInputTimeout);
  EXPECT_EQ(line.CallerBytesLeft(), 1u);
  // This call has a new deadline of one second, and the byte arrives about a millisecond into it.
  EXPECT_EQ(port.ReceiveChar(), 'z');
}

TEST_F(FossilPortTest, TimeoutZeroNeverExpiresWhileReceiving) {
  Open(true);
  door.settings.timeoutSecs = 0;
  // Ten minutes is also past the 300-second limit for stuck output, which doesn't apply because no
  // output is held.
  line.CallerSends("z", m.clock.Elapsed() + 10min);
  EXPECT_EQ(port.ReceiveChar(), 'z');
  EXPECT_EQ(door.errors.Value(), 0);
}

TEST(ReceiveCharTest, SevenBitInputCutsLineBytesAndLocalKeys) {
  for (const bool fromKeyboard : {false, true}) {
    for (const std::uint8_t eightBit : {std::uint8_t{0}, std::uint8_t{1}}) {
      SCOPED_TRACE(::testing::Message()
                   << (fromKeyboard ? "key" : "line") << " eight bit " << +eightBit);
      Rig rig;
      rig.Open(true);
      // With eightBit at 0 the top bit is cleared: 0xE9 & 0x7F = 0x69. With 1 the byte passes
      // unchanged.
      rig.door.settings.line.eightBit = eightBit;
      rig.door.settings.line.localKeyboard = 1;
      if (fromKeyboard) {
        rig.m.keyboard.Press({0xE9, 0});
      } else {
        rig.line.CallerSends("\xE9");
      }
      EXPECT_EQ(rig.port.ReceiveChar(), eightBit ? 0xE9 : 0x69);
    }
  }
}

TEST(ReceiveCharTest, LocalKeysCountOnlyWithTheLocalKeyboardOrWithoutACarrierAtOpening) {
  struct Case {
    const char* what;
    bool carrier;
    std::uint8_t localKeyboard;
    std::uint8_t ignoreCarrier;
    bool lineByte;  // the caller has sent 'l' as well as the local 'k'
    std::uint8_t result;
    std::int16_t code;
    std::size_t keysLeft;
    sim::Nanos took;
  };
  // An opening without a carrier lets local keys in even with the keyboard flag off, unless
  // ignoreCarrier is set. With that set and the flag off, CR and ErrInputTimeout come at once and
  // not after the configured second.
  const Case cases[] = {
      {"carrier, keyboard off: the line's byte", true, 0, 0, true, 'l', 0, 1, 0ms},
      {"carrier, keyboard on: the key wins", true, 1, 0, true, 'k', 0, 0, 0ms},
      {"carrier, keyboard off, only a key: time-out", true, 0, 0, false, '\r', ErrInputTimeout, 1,
       1s},
      {"no carrier: the key", false, 0, 0, false, 'k', 0, 0, 0ms},
      {"no carrier, ignore carrier: CR at once, key stays", false, 0, 1, false, '\r',
       ErrInputTimeout, 1, 0ms},
      {"no carrier, ignore carrier, keyboard on: the key", false, 1, 1, false, 'k', 0, 0, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.Open(c.carrier);
    rig.door.settings.timeoutSecs = 1;
    rig.door.settings.line.localKeyboard = c.localKeyboard;
    rig.door.settings.line.ignoreCarrier = c.ignoreCarrier;
    // Typed in every row, so keysLeft shows whether the key was taken or left alone.
    rig.m.keyboard.Type("k");
    if (c.lineByte) rig.line.CallerSends("l");
    const sim::Nanos start = rig.m.clock.Elapsed();
    EXPECT_EQ(rig.port.ReceiveChar(), c.result);
    EXPECT_EQ(rig.door.errors.Value(), c.code);
    EXPECT_EQ(rig.m.keyboard.KeysLeft(), c.keysLeft);
    // Reading a local key gives the idle call its moment (a millisecond of
    // the simulated machine) too.
    EXPECT_GE(rig.Since(start), c.took);
    EXPECT_LE(rig.Since(start), c.took + 1ms);
  }
}

TEST_F(FossilPortTest, ALostCarrierWhileReceivingGivesZeroOrEndsTheProgram) {
  Open(true);
  // The drop comes 50 ms into the call, so it has to be noticed during the wait and not just at
  // the start.
  line.SetCarrierAt(m.clock.Elapsed() + 50ms, false);
  door.errors.Set(5);
  // Zero and not the CR of a time-out. The 5 set before is replaced by ErrCarrierLost.
  EXPECT_EQ(port.ReceiveChar(), 0);
  EXPECT_EQ(door.errors.Value(), ErrCarrierLost);

  Rig other;
  other.Open(true);
  other.door.settings.line.carrierExitCode = 8;
  other.line.SetCarrierAt(other.m.clock.Elapsed() + 50ms, false);
  const sim::RunResult result = sim::CatchExit([&] { other.port.ReceiveChar(); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 8);
}

// --- Draining --------------------------------------------------------------------

// A drain ends every write: what the driver has taken counts as sent and
// leaves when the door next waits, so a page of writes costs no waiting.
TEST_F(FossilPortTest, DrainingCountsTheQueuedBytesAsSentWithoutWaiting) {
  Open(true);
  // At 100 bytes a second the 50 bytes need half a second to leave, so a drain that waited for
  // them would move the clock.
  line.SetOutputBuffer(0, 100);
  port.SendText(std::string(50, 'x'));
  const sim::Nanos start = m.clock.Elapsed();
  const int looks = m.fossil.CountCalls(F::kStatus);
  port.DrainOutput();
  EXPECT_EQ(Since(start), 0ms);
  EXPECT_EQ(m.events.Waits(), 0u);
  EXPECT_EQ(m.fossil.CountCalls(F::kStatus), looks + 1) << "one look at the carrier, no more";
  EXPECT_EQ(line.OutputQueued(), 50u) << "the bytes are still on their way";
  EXPECT_EQ(door.errors.Value(), 0);
}

// A caller who reads nothing: once the line has taken nothing of the held
// output for 300 seconds, the send or the read that waits fails with 195,
// whatever TimeoutSecs says, and counting from the last byte taken.
TEST(StuckOutputTest, OutputTheLineTakesNothingOfForThreeHundredSecondsFailsWith195) {
  enum class Op { kSendText, kReceive, kSendOne };
  struct Case {
    const char* what;
    Op op;
    std::int16_t timeoutSecs;
    sim::Nanos ends;
  };
  // A send that times out drops its byte without an error, so SendText goes on to the next 'y' at
  // one second each. After 300 seconds the limit sets ErrOutputTimeout and stops the text, which
  // is why 400 bytes are enough. In the last row the read's own 120 seconds run out first and give
  // ErrInputTimeout.
  const Case cases[] = {
      {"each byte waits its 1 s time-out, then the stuck limit", Op::kSendText, 1, 300s},
      {"a send waiting longer than the limit", Op::kSendOne, 600, 300s},
      {"a read without time-out", Op::kReceive, 0, 300s},
      {"a read whose time-out comes first", Op::kReceive, 120, 120s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.Open(true);
    rig.door.settings.timeoutSecs = c.timeoutSecs;
    rig.line.SetOutputBuffer(10, 1);
    rig.line.StopReading();
    // Ten bytes fill the buffer exactly, so the next byte finds no room. They are also the held
    // output that the limit watches while a read waits.
    rig.port.SendText(std::string(10, 'x'));
    const sim::Nanos start = rig.m.clock.Elapsed();
    switch (c.op) {
      case Op::kSendText:
        rig.port.SendText(std::string(400, 'y'));
        break;
      case Op::kSendOne:
        rig.port.SendChar('y');
        break;
      case Op::kReceive:
        rig.port.ReceiveChar();
        break;
    }
    EXPECT_GE(rig.Since(start), c.ends);
    EXPECT_LT(rig.Since(start), c.ends + 1ms);
    // The expected end decides the code: rows ending at 300 s hit the output limit, the other one
    // its own time-out.
    EXPECT_EQ(rig.door.errors.Value(), c.ends == 300s ? ErrOutputTimeout : ErrInputTimeout);
    EXPECT_EQ(rig.line.LineText(), std::string(10, 'x'));
  }
}

TEST_F(FossilPortTest, ALostCarrierSeenByADrainPurgesTheOutputBeforeEndingTheProgram) {
  Open(true);
  door.settings.line.carrierExitCode = 8;
  // At one byte a second some of the text is still queued when the carrier goes, so there is
  // something to purge.
  line.SetOutputBuffer(0, 1);
  port.SendText("abcdef");
  line.SetCarrier(false);
  const sim::RunResult result = sim::CatchExit([&] { port.DrainOutput(); });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 8);
  // The purge must be the last driver call, with nothing sent to the port between it and the exit.
  EXPECT_EQ(m.fossil.Calls().back().function, F::kPurgeOutput);
  EXPECT_GT(line.PurgedOutput(), 0u);
}

}  // namespace
