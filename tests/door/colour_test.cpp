/*
 * Checks how colour requests become ANSI sequences, first as a pure mapping from attribute byte to
 * text, then through a door on a simulated machine. The remote tests read what reached the
 * caller's line and compare it with the attribute the door keeps. The local tests read the
 * console, which has an attribute of its own.
 */
#include "door/colour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/door.h"
#include "tests/sim/sim_machine.h"

namespace {

using dovian::AnsiSequence;
using dovian::runtime::IoCheck;

// Blue and red swap digits between the attribute and ANSI, as do yellow and cyan. For 0x9F,
// background 1 gives 44, the bright bit gives 1, colour 7 gives 37 and the top bit gives 5 for
// blink.
TEST(AnsiSequenceTest, DescribesTheWholeAttributeFromAReset) {
  struct Case {
    std::uint8_t attr;
    std::string sequence;
  };
  const Case cases[] = {
      // The program's colours on backgrounds 0 and 1.
      {0x03, "\x1b[0;40;36m"},
      {0x13, "\x1b[0;44;36m"},
      {0x07, "\x1b[0;40;37m"},
      {0x17, "\x1b[0;44;37m"},
      {0x0A, "\x1b[0;40;1;32m"},
      {0x1A, "\x1b[0;44;1;32m"},
      {0x0C, "\x1b[0;40;1;31m"},
      {0x1C, "\x1b[0;44;1;31m"},
      {0x0E, "\x1b[0;40;1;33m"},
      {0x1E, "\x1b[0;44;1;33m"},
      {0x0F, "\x1b[0;40;1;37m"},
      {0x1F, "\x1b[0;44;1;37m"},
      {0x8F, "\x1b[0;40;1;37;5m"},
      {0x9F, "\x1b[0;44;1;37;5m"},
      // Every colour digit once, and the longest sequence.
      {0x00, "\x1b[0;40;30m"},
      {0x25, "\x1b[0;42;35m"},
      {0x46, "\x1b[0;41;33m"},
      {0x61, "\x1b[0;43;34m"},
      {0x52, "\x1b[0;45;32m"},
      {0x34, "\x1b[0;46;31m"},
      {0xFF, "\x1b[0;47;1;37;5m"},
  };
  for (const Case& c : cases) {
    // The unary plus promotes the byte to int, so the trace shows a number and not a character.
    SCOPED_TRACE(+c.attr);
    EXPECT_EQ(AnsiSequence(c.attr), c.sequence);
  }
  EXPECT_EQ(AnsiSequence(0xFF).size(), 14u);
}

// The library on a simulated machine, with the caller's line open and the
// caller's terminal marked as ANSI.
struct Rig {
  // Carrier is raised before the port opens, because opening without one reports an error.
  // TakeError then clears the status, so a test starts without a pending error.
  Rig() {
    door.LibraryStartup();
    line.SetCarrier(true);
    door.remote.OpenRemote(0, 0);
    door.errors.TakeError();
    door.remote.SetAnsi(door.runtime.Output(), 1);
  }

  // The order of these members matters: the door is built from the machine, and the line refers to
  // a port inside it.
  sim::SimMachine m;
  dovian::Door door{m.Machine()};
  sim::SimPort& line = m.fossil.Port(0);
};

// One step of a colour script: a foreground (colour) or background request.
struct Step {
  bool background;
  std::uint8_t c;
};
constexpr Step Fg(std::uint8_t c) {
  return {false, c};
}
constexpr Step Bg(std::uint8_t c) {
  return {true, c};
}

TEST(RemoteColourTest, SendsASequenceOnlyWhenTheAttributeChanges) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string sent;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"a colour twice", {Fg(10), Fg(10)}, "\x1b[0;40;1;32m", 0x0A},
      {"background 0 on a fresh device", {Bg(0)}, "", 0x00},
      {"background 1, then blinking white",
       {Bg(1), Fg(0x8F)},
       "\x1b[0;44;30m\x1b[0;44;1;37;5m",
       0x9F},
      {"80h adds blink only, the next colour clears it",
       {Fg(14), Fg(0x80), Fg(7)},
       "\x1b[0;40;1;33m\x1b[0;40;1;33;5m\x1b[0;40;37m",
       0x07},
      {"bits 4-6 of a colour are ignored",
       {Bg(2), Fg(5), Fg(0x1C)},
       "\x1b[0;42;30m\x1b[0;42;35m\x1b[0;42;1;31m",
       0x2C},
      {"background 9 is background 1", {Bg(9)}, "\x1b[0;44;30m", 0x10},
      {"a background keeps bright and blink",
       {Fg(0x8F), Bg(3)},
       "\x1b[0;40;1;37;5m\x1b[0;46;1;37;5m",
       0xBF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case starts with attribute 0 and an empty line, which is why background 0
    // alone sends nothing.
    Rig rig;
    for (const Step& step : c.steps) {
      if (step.background) {
        rig.door.colour.SetTextBackground(step.c);
      } else {
        rig.door.colour.SetTextColor(step.c);
      }
    }
    EXPECT_EQ(rig.line.LineText(), c.sent);
    EXPECT_EQ(rig.door.attributes.textAttr, c.attr);
    EXPECT_EQ(rig.door.runtime.Output().settings.lastSentAttribute, c.attr);
    EXPECT_EQ(rig.door.runtime.TakeIoResult(), 0);
  }
}

TEST(RemoteColourTest, WithoutAnsiNothingIsSentAndTheAttributeStays) {
  Rig rig;
  rig.door.remote.SetAnsi(rig.door.runtime.Output(), 0);
  // A non-zero start makes an unwanted change visible: colour 10 would turn 0x1E into 0x1A.
  rig.door.attributes.textAttr = 0x1E;
  rig.door.colour.SetTextColor(10);
  rig.door.colour.SetTextBackground(1);
  EXPECT_EQ(rig.line.LineText(), "");
  EXPECT_EQ(rig.door.attributes.textAttr, 0x1E);
}

TEST(RemoteColourTest, AFailedSequenceIsRecordedAndNotSentAgain) {
  Rig rig;
  // The pending error keeps the sequence off the line and comes back as the I/O result. Attribute
  // 0x0A still counts as sent, so repeating colour 10 stays silent, while 12 differs and goes out.
  rig.door.errors.Set(101);
  rig.door.colour.SetTextColor(10);
  EXPECT_EQ(rig.line.LineText(), "");
  EXPECT_EQ(rig.door.runtime.TakeIoResult(), 101);
  rig.door.colour.SetTextColor(10);
  EXPECT_EQ(rig.line.LineText(), "");
  rig.door.colour.SetTextColor(12);
  EXPECT_EQ(rig.line.LineText(), "\x1b[0;40;1;31m");
}

TEST(LocalColourTest, TheConsoleGetsEveryRequestWhateverTheAnsiFlag) {
  sim::SimMachine m;
  dovian::Door door(m.Machine());
  door.LibraryStartup();
  door.colour.SetTextBackground(0);  // the same 0 the record starts with
  door.colour.SetTextColor(7);
  // The repeated 7 still produces a third sequence, since the console path does not skip unchanged
  // attributes.
  door.colour.SetTextColor(7);
  EXPECT_EQ(m.console.OutputText(), "\x1b[0;40;30m\x1b[0;40;37m\x1b[0;40;37m");
  EXPECT_EQ(door.attributes.localAttr, 0x07);
}

TEST(LocalColourTest, TheConsoleAndTheCallerKeepTheirOwnAttributes) {
  sim::SimMachine m;
  dovian::Door door(m.Machine());
  door.LibraryStartup();
  door.colour.SetTextColor(15);

  m.fossil.Port(0).SetCarrier(true);
  door.remote.OpenRemote(0, 0);
  door.errors.TakeError();
  door.remote.SetAnsi(door.runtime.Output(), 1);
  // The caller's attribute starts from 0, not from the console's 0x0F, so the foreground sent is
  // 30.
  door.colour.SetTextBackground(1);
  EXPECT_EQ(m.fossil.Port(0).LineText(), "\x1b[0;44;30m");

  door.remote.RestoreLocal();
  m.console.ClearOutput();
  // Back on the console, background 1 joins the kept 0x0F to make 0x1F, hence bright white on
  // blue.
  door.colour.SetTextBackground(1);
  EXPECT_EQ(m.console.OutputText(), "\x1b[0;44;1;37m");
  EXPECT_EQ(door.attributes.localAttr, 0x1F);
}

}  // namespace
