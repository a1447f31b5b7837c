/*
 * Checks the simulated keyboard and console on their own, then a whole library run on a complete
 * simulated machine. The keyboard depends on a clock the test advances, the console only on the
 * order of its scripted pieces, and a run reports whether its body halted or simply returned.
 */
#include "tests/sim/sim_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "tests/support/library_run.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

TEST(SimKeyboardTest, KeysArriveAtTheirTimeInOrderAndWaitingTakesNone) {
  SimClock clock;
  SimKeyboard keyboard(clock);
  keyboard.Press(kF1, 5ms);
  keyboard.Type("a");  // scripted after F1, so it waits behind it

  EXPECT_FALSE(keyboard.KeyWaiting());
  // F1 would give 3Bh here, so 0 shows that no key was handed out early.
  EXPECT_EQ(keyboard.TakeKey().scanCode, 0);
  EXPECT_EQ(keyboard.KeysLeft(), 2u);

  clock.Advance(5ms);
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.KeyWaiting());
  const KeyStroke f1 = keyboard.TakeKey();
  EXPECT_EQ(f1.character, 0);
  EXPECT_EQ(f1.scanCode, 0x3B);
  EXPECT_EQ(keyboard.TakeKey().character, 'a');
  EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST(SimConsoleTest, ReadsScriptedPiecesWithinTheBufferThenEndOfInput) {
  SimConsole console;
  console.AddInput("hello\r\n");
  console.AddInput("x");
  std::array<std::uint8_t, 4> buffer{};
  // A read never joins two pieces: seven bytes come as 4 and 3, and "x" needs a read of its own.
  EXPECT_EQ(console.Read(buffer), 4u);
  EXPECT_EQ(console.Read(buffer), 3u);  // the rest of the first piece only
  EXPECT_EQ(buffer[0], 'o');
  EXPECT_EQ(console.Read(buffer), 1u);
  EXPECT_EQ(console.Read(buffer), 0u);

  const std::array<std::uint8_t, 3> out{'a', 0xB3, 'b'};
  console.Write(out);
  // The literal is split because "\xB3b" would be read as one longer hex escape.
  EXPECT_EQ(console.OutputText(),
            "a\xB3"
            "b");
}

TEST(RunLibraryTest, SeesTheExitStatusOrABodyThatReturned) {
  SimMachine m;
  const RunResult halted = RunLibrary(m, [](dovian::Door& door) {
    door.runtime.WriteLine(door.runtime.Output(), "bye");
    door.runtime.Halt(8);
  });
  EXPECT_TRUE(halted.exited);
  EXPECT_EQ(halted.status, 8);
  EXPECT_EQ(m.process.ExitStatus(), 8);
  EXPECT_EQ(m.console.OutputText(), "bye\r\n");

  SimMachine other;
  const RunResult returned = RunLibrary(other, [](dovian::Door&) {});
  // Returning without Halt leaves the process with no exit status at all, which differs from a
  // status of 0.
  EXPECT_FALSE(returned.exited);
  EXPECT_FALSE(other.process.ExitStatus().has_value());
}

}  // namespace
}  // namespace sim
