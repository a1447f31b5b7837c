#include "door/driver_select.h"

#include <gtest/gtest.h>

#include "tests/sim/sim_clock.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_event_wait.h"
#include "tests/sim/sim_fossil.h"
#include "tests/sim/sim_keyboard.h"

namespace dovian {
namespace {

using platform::FossilFunction;

class DriverSelectTest : public ::testing::Test {
 protected:
  sim::SimClock clock;
  sim::SimFossil machine{clock};
  sim::SimConsole console;
  sim::SimKeyboard keys{clock};
  sim::SimEventWait events{clock, machine, keys};
  DriverSelect driver{machine, console, events};
};

TEST_F(DriverSelectTest, TheMachinesDriverAnswersUntilTheBoardsKeyboardIsChosen) {
  machine.Port(2).SetCarrier(true);
  EXPECT_EQ(driver.Call(FossilFunction::kInitialise, 0, 2), platform::kFossilSignature);
  EXPECT_NE(driver.Call(FossilFunction::kStatus, 0, 2) & platform::kStatusCarrier, 0);
  EXPECT_EQ(machine.Calls().size(), 2u);
  EXPECT_FALSE(driver.BoardKeyboard());
}

// The board's own keyboard answers like a port without a carrier, and the
// machine's driver hears nothing of it.
TEST_F(DriverSelectTest, TheBoardsKeyboardIsALineWithoutCarrierOrInput) {
  machine.Port(0).SetDriverPresent(false);
  driver.UseBoardKeyboard();
  struct Case {
    FossilFunction function;
    std::uint8_t argument;
    std::uint16_t answer;
  };
  const Case cases[] = {
      {FossilFunction::kInitialise, 0, platform::kFossilSignature},
      {FossilFunction::kStatus, 0, platform::kStatusOutputEmpty},
      {FossilFunction::kSetRate, 0xA3, platform::kStatusOutputEmpty},
      {FossilFunction::kTransmitNoWait, 'x', 1},
      {FossilFunction::kDtr, 1, 0},
      {FossilFunction::kPurgeInput, 0, 0},
      {FossilFunction::kReceiveWait, 0, 0},
      {FossilFunction::kLocalWrite, 'A', 0},
      {FossilFunction::kLocalWrite, 0xBA, 0},
      {FossilFunction::kDeinitialise, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.function));
    EXPECT_EQ(driver.Call(c.function, c.argument, 0), c.answer);
  }
  EXPECT_TRUE(machine.Calls().empty());
  // Only the local screen write shows, byte for byte.
  EXPECT_EQ(console.OutputText(), "A\xBA");
}

// A wait on the keyboard line hears nothing of the machine's port: not its
// caller's bytes nor its hang-up, which would end every wait at once.
TEST_F(DriverSelectTest, AWaitOnTheBoardsKeyboardEndsOnlyAtAKeyOrItsDeadline) {
  using namespace std::chrono_literals;
  machine.Port(0).SetCarrier(true);
  machine.Port(0).CallerSends("x");
  machine.Port(0).SetCarrierAt(1s, false);
  driver.UseBoardKeyboard();
  EXPECT_EQ(driver.Wait({.input = true, .carrier = false}, 3000), platform::WaitEnd::kDeadline);
  EXPECT_EQ(clock.Elapsed(), 3s);
  keys.Type("k", 4s);
  EXPECT_EQ(driver.Wait({.input = true, .localKey = true, .carrier = false}, 9000),
            platform::WaitEnd::kReady);
  EXPECT_EQ(clock.Elapsed(), 4s);
  EXPECT_EQ(driver.Wait({.outputRoom = true}, platform::kNoDeadline), platform::WaitEnd::kReady);
  EXPECT_TRUE(machine.Calls().empty());
}

}  // namespace
}  // namespace dovian
