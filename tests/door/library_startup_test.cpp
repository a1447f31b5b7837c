/*
 * Each test puts a Door on a simulated machine, runs LibraryStartup once and checks what that call
 * left behind in the settings, error value, console devices and screen output. Where the point is
 * that start-up overwrites old state, the test spoils that state before the call. The banner test
 * also depends on the simulated date and measures virtual time, so the clock is set before the
 * Door is built.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "door/runtime/text_runtime.h"
#include "tests/sim/sim_machine.h"

namespace dovian {
namespace {

using namespace std::chrono_literals;
using platform::LocalTime;

TEST(LibraryStartupTest, GivesEverySettingItsStartValueWhateverItHeld) {
  sim::SimMachine m;
  Door door(m.Machine());
  door.settings = DoorSettings{{3, 1, 1, 8, 0, 0, 1}, 120, 0x1B};
  door.errors.Set(ErrInputTimeout);
  // Both flags go in false and must come out true, and the attribute goes from 0x1F to 0, so a
  // start-up that left one of them alone would fail.
  door.devices.localMode = false;
  door.devices.lineMode = false;
  door.attributes.localAttr = 0x1F;

  door.LibraryStartup();

  const DoorSettings& s = door.settings;
  EXPECT_EQ(s.line.localEcho, 0);
  EXPECT_EQ(s.line.localKeyboard, 0);
  EXPECT_EQ(s.line.carrierExitCode, 0);
  EXPECT_EQ(s.line.eightBit, 1);
  EXPECT_EQ(s.line.echo, 1);
  EXPECT_EQ(s.line.ignoreCarrier, 0);
  EXPECT_EQ(s.line.port, 0);
  EXPECT_EQ(s.timeoutSecs, 180);
  EXPECT_EQ(s.characterFormat, 3);
  EXPECT_TRUE(door.devices.localMode);
  EXPECT_TRUE(door.devices.lineMode);
  EXPECT_EQ(door.attributes.localAttr, 0);
  EXPECT_EQ(door.errors.Value(), 0);
  EXPECT_EQ(m.console.OutputText(), "");
}

TEST(LibraryStartupTest, KeepsWorkingCopiesOfTheConsoleDevices) {
  sim::SimMachine m;
  Door door(m.Machine());
  door.LibraryStartup();
  runtime::TextDevice& in = door.devices.savedConsoleInput;
  runtime::TextDevice& out = door.devices.savedConsoleOutput;
  EXPECT_EQ(in.handle, 0);
  EXPECT_EQ(in.mode, runtime::kModeInput);
  EXPECT_EQ(out.handle, 1);
  EXPECT_EQ(out.mode, runtime::kModeOutput);
  // The copies must not share the standard slots' buffers.
  EXPECT_NE(in.buffer.data(), door.runtime.Input().buffer.data());
  EXPECT_NE(out.buffer.data(), door.runtime.Output().buffer.data());

  // A round trip through the copies shows that they work as devices: the typed line end is not
  // part of the result, and WriteLine adds its own.
  m.console.AddInput("typed\r\n");
  EXPECT_EQ(door.runtime.ReadLine(in, 80), "typed");
  door.runtime.WriteLine(out, "shown");
  EXPECT_EQ(m.console.OutputText(), "shown\r\n");
}

TEST(LibraryStartupTest, ShowsTheBannerAndPausesOnlyOn4April1988) {
  const std::string banner =
      "\r\n"
      "Dovian Version 1.00\xE0 For OPUS V1.0x or 1.10 (CTL-Version 17)\r\n"
      "\r\n"
      "Happy birthday, Dovian! Four years of doors...\r\n"
      "\r\n";
  struct Case {
    LocalTime date;
    bool banner;
  };
  // The first four misses each differ from 4 April 1988 in one field only: the day either way, the
  // year or the month. The two hits show that the hour plays no part.
  const Case cases[] = {
      {{1988, 4, 4, 9, 30, 0}, true},  {{1988, 4, 4, 23, 59, 58}, true},
      {{1988, 4, 3, 12, 0, 0}, false}, {{1988, 4, 5, 12, 0, 0}, false},
      {{1989, 4, 4, 12, 0, 0}, false}, {{1988, 5, 4, 12, 0, 0}, false},
      {{1991, 4, 5, 9, 5, 12}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day
                                    << " " << c.date.hour << ":" << c.date.minute);
    // The calibration alone, on an identical machine, tells how much of
    // the start-up's virtual time is the pause.
    sim::SimMachine alone;
    alone.clock.SetStart(c.date);
    DelayTimer(alone.timer).CalibrateDelay();

    sim::SimMachine m;
    m.clock.SetStart(c.date);
    Door door(m.Machine());
    door.errors.Set(ErrNoFossil);
    door.LibraryStartup();

    EXPECT_EQ(m.console.OutputText(), c.banner ? banner : "");
    // Virtual time allows an exact comparison: calibration cancels out, leaving one second with
    // the banner and nothing without it.
    EXPECT_EQ(m.clock.Elapsed() - alone.clock.Elapsed(), c.banner ? 1000ms : 0ms);
    EXPECT_EQ(door.errors.Value(), 0);
  }
}

}  // namespace
}  // namespace dovian
