#include "door/local_line_driver.h"

#include <gtest/gtest.h>

#include "tests/sim/sim_clock.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_event_wait.h"
#include "tests/sim/sim_fossil.h"
#include "tests/sim/sim_keyboard.h"

namespace dovian {
namespace {

using platform::FossilFunction;

class LocalLineDriverTest : public ::testing::Test {
 protected:
  sim::SimClock clock;
  sim::SimFossil machine{clock};
  sim::SimConsole console;
  sim::SimKeyboard keys{clock};
  sim::SimEventWait events{clock, machine, keys};
  LocalLineDriver driver{machine, console, events};
};

TEST_F(LocalLineDriverTest, TheMachinesDriverAnswersUntilTheLocalLineIsChosen) {
  machine.Port(2).SetCarrier(true);
  EXPECT_EQ(driver.Call(FossilFunction::kInitialise, 0, 2), platform::kFossilSignature);
  EXPECT_NE(driver.Call(FossilFunction::kStatus, 0, 2) & platform::kStatusCarrier, 0);
  EXPECT_EQ(machine.Calls().size(), 2u);
  EXPECT_FALSE(driver.OnLocalLine());
}

// The local line answers like a port without carrier or input,
// in the status bits the library reads, whatever the machine's port holds;
// every byte is taken and gone, only the local screen write shows, and the
// machine's driver hears nothing of any of it.
TEST_F(LocalLineDriverTest, TheLocalLineIsALineWithoutCarrierOrInput) {
  // A caller on the machine's port, bytes waiting: a call passed on to the
  // machine would show both.
  machine.Port(0).SetCarrier(true);
  machine.Port(0).CallerSends("caller");
  driver.UseLocalLine();

  EXPECT_EQ(driver.Call(FossilFunction::kInitialise, 0, 0), platform::kFossilSignature);
  const auto expectIdleLine = [this](FossilFunction asked) {
    SCOPED_TRACE(static_cast<int>(asked));
    const std::uint16_t status = driver.Call(asked, 0xA3, 0);
    EXPECT_EQ(status & platform::kStatusCarrier, 0);
    EXPECT_EQ(status & platform::kStatusInputReady, 0);
    EXPECT_NE(status & platform::kStatusOutputEmpty, 0) << "something left to send";
  };
  expectIdleLine(FossilFunction::kStatus);
  expectIdleLine(FossilFunction::kSetRate);
  // Far more than any output buffer holds, and the line is still empty.
  for (int i = 0; i < 100000; ++i) {
    ASSERT_NE(driver.Call(FossilFunction::kTransmitNoWait, 'x', 0), 0) << "byte " << i;
  }
  expectIdleLine(FossilFunction::kStatus);
  for (const FossilFunction other :
       {FossilFunction::kDtr, FossilFunction::kPurgeOutput, FossilFunction::kPurgeInput,
        FossilFunction::kFlowControl, FossilFunction::kBreakCheck, FossilFunction::kReceiveWait,
        FossilFunction::kDeinitialise}) {
    driver.Call(other, 1, 0);
  }
  driver.Call(FossilFunction::kLocalWrite, 'A', 0);
  driver.Call(FossilFunction::kLocalWrite, 0xBA, 0);
  EXPECT_EQ(console.OutputText(), "A\xBA");
  EXPECT_TRUE(machine.Calls().empty());
}

// A wait on the local line hears nothing of the machine's port: not its
// caller's bytes nor its hang-up, which would end every wait at once.
TEST_F(LocalLineDriverTest, AWaitOnTheLocalLineEndsOnlyAtAKeyOrItsDeadline) {
  using namespace std::chrono_literals;
  machine.Port(0).SetCarrier(true);
  machine.Port(0).CallerSends("x");
  machine.Port(0).SetCarrierAt(1s, false);
  driver.UseLocalLine();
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
