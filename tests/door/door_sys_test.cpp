/*
 * Tests the reading of a DOOR.SYS file at three levels: a single date, the whole text, and the
 * file on a simulated disk. Texts come from the boardkit builder, where a test names just the
 * fields it cares about, and Parse turns such a text into a caller while expecting no fault. The
 * disk tests use a fixture that joins a simulated file system to the runtime and the error status,
 * so failures can be injected and the resulting code read back. At each level a failed read must
 * leave its output as it was, which values set beforehand prove.
 */
#include "door/door_sys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "door/platform/files.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_process.h"
#include "tools/boardkit/door_sys.h"

namespace {

using boardkit::DoorSys;
using boardkit::DoorSysLines;
using boardkit::DoorSysText;
using dovian::DateTime;
using dovian::DoorSysCaller;
using dovian::DoorSysFault;
using dovian::DoorSysPort;
using dovian::YearRule;

// Adds a two-digit year to 1900, so 26 gives 1926.
constexpr YearRule k1900 = YearRule::kNineteenHundreds;
// Splits two-digit years between 79 and 80: 79 gives 2079 and 80 gives 1980.
constexpr YearRule kWindow = YearRule::kCenturyWindow;

// Parses `text`, expecting it to read.
DoorSysCaller Parse(const std::string& text, YearRule years = k1900) {
  DoorSysCaller caller;
  // EXPECT and not ASSERT, because an ASSERT returns without a value and can't be used in a
  // function that returns the caller. After a failed expectation the test carries on with whatever
  // the parse left.
  EXPECT_EQ(dovian::ParseDoorSys(text, years, caller), DoorSysFault::kNone);
  return caller;
}

TEST(ReadDoorSysDateTest, MonthFirstWithEitherSeparatorAndTwoOrFourYearDigits) {
  struct Case {
    const char* text;
    YearRule years;
    bool reads;
    DateTime date;
  };
  // Month and day take one or two digits and the year exactly two or four, so 04/01/9 and
  // 04/01/991 both fail. The two separators must be the same character, and blanks may follow the
  // date but not come before it.
  const Case cases[] = {
      {"04/01/91", k1900, true, {1991, 4, 1, 0, 0, 0}},
      {"04-01-91", k1900, true, {1991, 4, 1, 0, 0, 0}},
      {"12/31/1999", k1900, true, {1999, 12, 31, 0, 0, 0}},
      {"12-20-2026", k1900, true, {2026, 12, 20, 0, 0, 0}},
      // A two-digit year follows the door's rule; four digits are the year.
      {"12/01/26", k1900, true, {1926, 12, 1, 0, 0, 0}},
      {"12/01/26", kWindow, true, {2026, 12, 1, 0, 0, 0}},
      {"12/01/79", kWindow, true, {2079, 12, 1, 0, 0, 0}},
      {"12/01/80", kWindow, true, {1980, 12, 1, 0, 0, 0}},
      {"01/01/00", kWindow, true, {2000, 1, 1, 0, 0, 0}},
      {"12/01/1926", kWindow, true, {1926, 12, 1, 0, 0, 0}},
      {"1/5/91", k1900, true, {1991, 1, 5, 0, 0, 0}},
      // No calendar test: the day only has to be 1 to 31.
      {"02/31/91", k1900, true, {1991, 2, 31, 0, 0, 0}},
      {"04/01/91  ", k1900, true, {1991, 4, 1, 0, 0, 0}},
      {"13/01/91", k1900, false, {}},
      {"00/01/91", k1900, false, {}},
      {"04/32/91", k1900, false, {}},
      {"04/00/91", k1900, false, {}},
      {"04/01/9", k1900, false, {}},
      {"04/01/991", k1900, false, {}},
      {"04/01/19911", k1900, false, {}},
      {"04/01-91", k1900, false, {}},
      {"04.01.91", k1900, false, {}},
      {"004/01/91", k1900, false, {}},
      {"/01/91", k1900, false, {}},
      {" 04/01/91", k1900, false, {}},
      {"04/01/91x", k1900, false, {}},
      {"+4/01/91", k1900, false, {}},
      {"00/00/00", k1900, false, {}},
      {"", k1900, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Seven in each field is a date that no row expects, so a failed read that wrote to the output
    // would show in the comparison below.
    const DateTime untouched{7, 7, 7, 7, 7, 7};
    DateTime date = untouched;
    EXPECT_EQ(dovian::ReadDoorSysDate(c.text, c.years, date), c.reads);
    EXPECT_EQ(date, c.reads ? c.date : untouched);
  }
}

TEST(ParseDoorSysTest, TheLinesADoorReads) {
  const DoorSysCaller caller = Parse(DoorSysText({.port = "COM2:",
                                                  .lineRate = "19200",
                                                  .name = "Jane Roe",
                                                  .lastCallDate = "03/15/91",
                                                  .graphics = "GR"}));
  EXPECT_EQ(caller.portKind, DoorSysPort::kCom);
  // The record counts ports from zero, so COM2: is stored as 1.
  EXPECT_EQ(caller.port, 1);
  EXPECT_EQ(caller.lineRate, 19200);
  EXPECT_EQ(caller.name, "Jane Roe");
  EXPECT_TRUE(caller.ansi);
  // The extra parentheses keep the macro from taking the commas inside the braces as argument
  // separators.
  EXPECT_EQ(caller.lastLogIn, (DateTime{1991, 3, 15, 0, 0, 0}));
  EXPECT_FALSE(caller.fromNewFilesScan);
}

TEST(ParseDoorSysTest, ThePortLine) {
  struct Case {
    const char* text;
    DoorSysPort portKind;
    std::uint16_t port;
  };
  // The stored port is the number minus one: COM65536: gives 65535, the largest value the 16-bit
  // field holds, and COM65537: counts as no port. COM0 has nothing below it, so it gets a kind of
  // its own. Letter case and the closing colon don't matter, but text after the colon does.
  const Case cases[] = {
      {"COM1:", DoorSysPort::kCom, 0},          {"COM4:", DoorSysPort::kCom, 3},
      {"com2:", DoorSysPort::kCom, 1},          {"COM3", DoorSysPort::kCom, 2},
      {"COM16:", DoorSysPort::kCom, 15},        {"COM65536:", DoorSysPort::kCom, 65535},
      {"COM0:", DoorSysPort::kCom0, 0},         {"COM0", DoorSysPort::kCom0, 0},
      {"COM65537:", DoorSysPort::kNotGiven, 0}, {"COM:", DoorSysPort::kNotGiven, 0},
      {"COM1:x", DoorSysPort::kNotGiven, 0},    {"COM-1:", DoorSysPort::kNotGiven, 0},
      {"TELNET", DoorSysPort::kNotGiven, 0},    {"", DoorSysPort::kNotGiven, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DoorSysCaller caller = Parse(DoorSysText({.port = c.text}));
    // An unreadable port line is no fault, since Parse still expects kNone. The kind is what tells
    // the 0 of COM1: from the 0 stored when no port was given.
    EXPECT_EQ(caller.portKind, c.portKind);
    EXPECT_EQ(caller.port, c.port);
  }
}

TEST(ParseDoorSysTest, TheRateLineIsAWholeNumberBelow65536OrNothing) {
  struct Case {
    const char* text;
    std::uint16_t rate;
  };
  // A dollar sign marks hexadecimal, as in Pascal: $2580 is 2 * 4096 + 5 * 256 + 8 * 16 = 9600.
  // Rates too large for 16 bits give 0 and don't wrap; 115200 would otherwise turn into 49664.
  const Case cases[] = {
      {"2400", 2400},  {"38400", 38400}, {"65535", 65535}, {" 9600", 9600},
      {"$2580", 9600}, {"65536", 0},     {"115200", 0},    {"-300", 0},
      {"fast", 0},     {"", 0},          {"0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parse(DoorSysText({.lineRate = c.text})).lineRate, c.rate);
  }
}

TEST(ParseDoorSysTest, TheNameKeepsToTheUserRecordsLengthAndGrMeansAnsi) {
  const std::string longName(40, 'n');
  EXPECT_EQ(Parse(DoorSysText({.name = longName})).name, std::string(36, 'n'));
  // Blanks are stripped from the end of the name but kept at its start.
  EXPECT_EQ(Parse(DoorSysText({.name = "  Spaced Out  "})).name, "  Spaced Out");

  struct Case {
    const char* graphics;
    bool ansi;
  };
  const Case cases[] = {{"GR", true}, {"GR ", true}, {"NG", false}, {"7E", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphics);
    EXPECT_EQ(Parse(DoorSysText({.graphics = c.graphics})).ansi, c.ansi);
  }
}

TEST(ParseDoorSysTest, TheLastNewFilesScanWinsWhenTheLongFormHasAValidOne) {
  struct Case {
    const char* what;
    DoorSys doorSys;
    DateTime lastLogIn;
    bool fromScan;
  };
  const Case cases[] = {
      {"short form: line 17", {.lastCallDate = "04/01/91"}, {1991, 4, 1, 0, 0, 0}, false},
      {"long form: line 43",
       {.lastCallDate = "04/01/91", .longForm = true, .newFilesScanDate = "03-20-91"},
       {1991, 3, 20, 0, 0, 0},
       true},
      {"long form, line 43 empty: line 17",
       {.lastCallDate = "04/01/91", .longForm = true, .newFilesScanDate = ""},
       {1991, 4, 1, 0, 0, 0},
       false},
      {"long form, line 43 no date: line 17",
       {.lastCallDate = "04/01/91", .longForm = true, .newFilesScanDate = "13/45/91"},
       {1991, 4, 1, 0, 0, 0},
       false},
      {"43 lines are enough",
       {.lastCallDate = "04/01/91",
        .longForm = true,
        .newFilesScanDate = "03/20/91",
        .lineCount = 43},
       {1991, 3, 20, 0, 0, 0},
       true},
      {"42 lines have no line 43",
       {.lastCallDate = "04/01/91",
        .longForm = true,
        .newFilesScanDate = "03/20/91",
        .lineCount = 42},
       {1991, 4, 1, 0, 0, 0},
       false},
      {"line 17 unreadable, line 43 good",
       {.lastCallDate = "never", .longForm = true, .newFilesScanDate = "03/20/91"},
       {1991, 3, 20, 0, 0, 0},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DoorSysCaller caller = Parse(DoorSysText(c.doorSys));
    EXPECT_EQ(caller.lastLogIn, c.lastLogIn);
    EXPECT_EQ(caller.fromNewFilesScan, c.fromScan);
  }
}

TEST(ParseDoorSysTest, LineEndsOfEitherKindAndTheEndOfTheText) {
  const DoorSys doorSys{.name = "Line End", .lastCallDate = "04/01/91"};
  // The builder's default line end is CR LF. This result is the reference for two comparisons of
  // the whole record below.
  const DoorSysCaller crLf = Parse(DoorSysText(doorSys));
  DoorSys lf = doorSys;
  lf.lineEnd = "\n";
  EXPECT_EQ(Parse(DoorSysText(lf)), crLf);

  // The last line needs no line end; a DOS text's Ctrl-Z ends it.
  std::string unended = DoorSysText({.graphics = "GR", .lineCount = 20});
  unended.resize(unended.size() - 2);
  EXPECT_TRUE(Parse(unended).ansi);
  EXPECT_EQ(Parse(DoorSysText(doorSys) + "\x1A" + "garbage\r\n"), crLf);
}

TEST(ParseDoorSysTest, FaultsLeaveTheCallerAlone) {
  struct Case {
    const char* what;
    std::string text;
    DoorSysFault fault;
  };
  std::string cutAtZ = DoorSysText({.graphics = "GR"});
  cutAtZ.insert(cutAtZ.find("GR"), "\x1A");
  const Case cases[] = {
      {"empty", "", DoorSysFault::kTooShort},
      {"19 lines", DoorSysText({.lineCount = 19}), DoorSysFault::kTooShort},
      {"a Ctrl-Z before line 20", cutAtZ, DoorSysFault::kTooShort},
      {"line 17 no date", DoorSysText({.lastCallDate = "00/00/00"}), DoorSysFault::kNoDate},
      {"line 17 day first", DoorSysText({.lastCallDate = "1 Apr 91"}), DoorSysFault::kNoDate},
      {"both dates bad",
       DoorSysText({.lastCallDate = "", .longForm = true, .newFilesScanDate = "x"}),
       DoorSysFault::kNoDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSysCaller caller;
    // The built texts carry a name of their own, so a parser that filled in fields before finding
    // the fault would overwrite this one.
    caller.name = "untouched";
    EXPECT_EQ(dovian::ParseDoorSys(c.text, k1900, caller), c.fault);
    EXPECT_EQ(caller.name, "untouched");
  }
  // Twenty lines hold everything but the dates' fallback: enough.
  DoorSysCaller caller;
  EXPECT_EQ(dovian::ParseDoorSys(DoorSysText({.lineCount = 20}), k1900, caller),
            DoorSysFault::kNone);
}

class ReadDoorSysTest : public ::testing::Test {
 protected:
  // Returns the status without clearing it, so a test can still take an I/O error left pending by
  // the same read.
  std::int16_t Read(YearRule years = k1900) {
    dovian::ReadDoorSys(runtime, errors, "DOOR.SYS", years, caller);
    return errors.Value();
  }

  // Members are constructed in declaration order: the runtime is built on the three simulations
  // and the status on the runtime, so each has to stay below what it uses.
  sim::SimFileSystem files;
  sim::SimConsole console;
  sim::SimProcess process;
  dovian::runtime::TextRuntime runtime{files, console, process};
  dovian::ErrorStatus errors{runtime};
  DoorSysCaller caller;
};

TEST_F(ReadDoorSysTest, AGoodFileReadsAndIsClosed) {
  // An earlier error (a missing parameter file) is no concern of this read.
  errors.Set(2);
  // Stored in lower case but asked for as DOOR.SYS, so the simulated disk has to match names
  // without regard to case, as DOS does.
  files.PutFile("door.sys", DoorSysText({.name = "Lower Case", .lastCallDate = "12-20-26"}));
  EXPECT_EQ(Read(kWindow), 0);
  EXPECT_EQ(caller.name, "Lower Case");
  EXPECT_EQ(caller.lastLogIn, (DateTime{2026, 12, 20, 0, 0, 0}));
  EXPECT_EQ(files.OpenFiles(), 0);
  EXPECT_EQ(runtime.PendingIoResult(), 0);
}

TEST_F(ReadDoorSysTest, FailuresLeaveTheirCodeAndTheCallerUnchanged) {
  struct Case {
    const char* what;
    bool present;
    std::string text;
    std::optional<sim::FileOp> failing;  // fails with 5 (access denied)
    std::int16_t error;
  };
  // Both faults of the text come out as the one code ErrDoorSysForm, while disk failures keep
  // their own code, such as the 5 injected here.
  const Case cases[] = {
      {"no file", false, "", {}, dovian::platform::kFileNotFound},
      {"too short", true, DoorSysText({.lineCount = 12}), {}, dovian::ErrDoorSysForm},
      {"no date", true, DoorSysText({.lastCallDate = "soon"}), {}, dovian::ErrDoorSysForm},
      {"the open fails", true, DoorSysText({}), sim::FileOp::kOpenRead, 5},
      {"the read fails", true, DoorSysText({}), sim::FileOp::kRead, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own disk, runtime and status, so neither an injected failure nor an error
    // code carries over to the next.
    sim::SimFileSystem disk;
    dovian::runtime::TextRuntime rt{disk, console, process};
    dovian::ErrorStatus status{rt};
    if (c.present) disk.PutFile("DOOR.SYS", c.text);
    if (c.failing) disk.FailNth(*c.failing, "DOOR.SYS", 1, 5);
    DoorSysCaller read;
    read.name = "untouched";
    dovian::ReadDoorSys(rt, status, "DOOR.SYS", k1900, read);
    EXPECT_EQ(status.Value(), c.error);
    EXPECT_EQ(read.name, "untouched");
    // When the read fails after a good open, the file still has to be closed.
    EXPECT_EQ(disk.OpenFiles(), 0);
  }
}

TEST_F(ReadDoorSysTest, AFailedCloseStaysPendingAfterAGoodRead) {
  files.PutFile("DOOR.SYS", DoorSysText({}));
  files.FailNth(sim::FileOp::kClose, "DOOR.SYS", 1, 5);
  // The data was in before the close failed, so the read reports 0 and fills the caller.
  // TakeIoError below then folds the pending 5 into the status and returns it.
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(caller.name, "John Doe");
  EXPECT_EQ(errors.TakeIoError(), 5);
}

// The name line's trailing blanks move the graphics line's "GR" to the end
// of the front that is read: ending on its last byte it is whole, one byte
// later only its "G" is read, however much of the file lies behind it.
TEST_F(ReadDoorSysTest, OnlyTheFrontOfAHugeFileIsRead) {
  const std::vector<std::string> lines = DoorSysLines({.name = "Big", .graphics = "GR"});
  std::size_t graphicsEnd = 0;  // the bytes up to the end of "GR"
  // Adds up the lines as the builder writes them, with 2 bytes of CR LF behind each but the last,
  // so the sum ends right after the R of GR.
  for (std::size_t n = 1; n <= dovian::kDoorSysGraphicsLine; ++n) {
    graphicsEnd += lines[n - 1].size() + (n == dovian::kDoorSysGraphicsLine ? 0 : 2);
  }
  const struct {
    const char* what;
    std::size_t pastTheFront;  // bytes of "GR" behind the front
    bool ansi;
  } cases[] = {
      {"the graphics line ends on the front's last byte", 0, true},
      {"the graphics line ends one byte past the front", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each blank added to the name moves GR back by one byte, so it ends at graphicsEnd + padding,
    // which is kDoorSysMaxRead + pastTheFront.
    const std::string padding(dovian::kDoorSysMaxRead - graphicsEnd + c.pastTheFront, ' ');
    std::string text = DoorSysText({.name = "Big" + padding, .graphics = "GR"});
    text += std::string(dovian::kDoorSysMaxRead * 4, 'x');
    files.PutFile("DOOR.SYS", text);
    EXPECT_EQ(Read(), 0);
    // The padding consists of trailing blanks, which the parser strips, so the name is the same in
    // both rows.
    EXPECT_EQ(caller.name, "Big");
    EXPECT_EQ(caller.ansi, c.ansi);
  }
}

}  // namespace
