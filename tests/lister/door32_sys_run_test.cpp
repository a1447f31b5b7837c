// Whole runs with /D on the drop files of today's board packages: DOOR.SYS,
// door32.sys or both, as each package writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/lister/whole_run.h"
#include "tests/support/case_name.h"
#include "tools/boardkit/door32_sys.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::test {
namespace {

using boardkit::Door32Sys;
using boardkit::DoorSys;
using sim::FossilFunction;

const std::vector<std::string> kBoardOfToday = {"FILES.LST", "OPUS.LOG", "/D", "/Y"};

// The board's clock: 22 December 2026, 09:05. The caller was last on
// 10 December; the list has a file of 1990, of 30 November, of 15 December
// and of today.
const std::vector<std::string> kEntries = {
    ListEntry("OLD90.ZIP", "07-08-90"), ListEntry("NOV.ZIP", "11-30-26"),
    ListEntry("MIDDEC.ZIP", "12-15-26"), ListEntry("TODAY.ZIP", "12-22-26")};

// A board of today: its clock, its list, and a caller who presses Enter at
// the date prompt (when there is one) and at the end.
void PutBoardOfToday(WholeRun& run, bool datePrompt) {
  run.m.clock.SetStart({2026, 12, 22, 9, 5, 12});
  run.PutList(ListBlock("Uploads", kEntries) + ListEnd());
  if (datePrompt) run.Line().When(kDatePrompt, "\r");
  run.Line().When("Press Enter", "\r");
}

// A drop file as a package writes it: its name, in the package's case, and
// its text.
struct DropFile {
  std::string name;
  std::string text;
};

struct PackageCase {
  const char* what;
  std::vector<DropFile> files;
  std::string record;  // FILES.REC, with /R when not empty
  const char* announced;
  int found;
  std::optional<int> boundHandle;  // the descriptor bound to port 0
};

std::string Lf(DoorSys doorSys) {
  doorSys.lineEnd = "\n";
  return boardkit::DoorSysText(doorSys);
}
std::string Lf(Door32Sys door32) {
  door32.lineEnd = "\n";
  return boardkit::Door32SysText(door32);
}

// Each package's files, with the dates its sources show it writes: line 17
// the last call (or today, or always 1990), line 43 the last new-files
// scan (or always 1990, or a date that does not read).
const PackageCase kPackages[] = {
    {"ENiGMA: line 17 today, line 43 always 07/07/90, socket mode gives no handle",
     {{"DOOR.SYS",
       boardkit::DoorSysText(
           {.lastCallDate = "12/22/26", .longForm = true, .newFilesScanDate = "07/07/90"})},
      {"door32.sys", boardkit::Door32SysText({.commType = "2", .handle = "-1"})}},
     "",
     " 7 Jul 90",
     4,
     std::nullopt},
    {"ENiGMA with /R: the record's day of the caller's last whole list",
     {{"DOOR.SYS",
       boardkit::DoorSysText(
           {.lastCallDate = "12/22/26", .longForm = true, .newFilesScanDate = "07/07/90"})},
      {"door32.sys", boardkit::Door32SysText({.commType = "2", .handle = "-1"})}},
     "2026-12-20 John Doe\r\n",
     "20 Dec 26",
     1,
     std::nullopt},
    {"MaximusNG: a 31-line Door.Sys with LF ends, line 17 always 01/01/90",
     {{"Door.Sys", Lf(DoorSys{.lastCallDate = "01/01/90"})},
      {"door32.sys", Lf(Door32Sys{.commType = "2", .handle = "5", .emulation = "ANSI"})}},
     "",
     " 1 Jan 90",
     4,
     5},
    {"Mystic: LF ends, line 43 00/00/00, the socket its standard input",
     {{"DOOR.SYS",
       Lf(DoorSys{.lastCallDate = "12/10/26", .longForm = true, .newFilesScanDate = "00/00/00"})},
      {"door32.sys", Lf(Door32Sys{.commType = "2", .handle = "0"})}},
     "",
     "10 Dec 26",
     2,
     0},
    {"WWIV 5: lines 17 and 43 already today, comm type 0 on Unix",
     {{"door.sys",
       boardkit::DoorSysText(
           {.lastCallDate = "12/22/26", .longForm = true, .newFilesScanDate = "12/22/26"})},
      {"door32.sys", boardkit::Door32SysText({.commType = "0", .handle = "0"})}},
     "",
     "22 Dec 26",
     1,
     std::nullopt},
    {"WWIV 5 with /R: the record knows the caller",
     {{"door.sys",
       boardkit::DoorSysText(
           {.lastCallDate = "12/22/26", .longForm = true, .newFilesScanDate = "12/22/26"})},
      {"door32.sys", boardkit::Door32SysText({.commType = "0", .handle = "0"})}},
     "2026-12-01 John Doe\r\n",
     " 1 Dec 26",
     2,
     std::nullopt},
    {"Synchronet on standard I/O: the real new-files scan, comm type 0 and -1",
     {{"DOOR.SYS",
       Lf(DoorSys{.lastCallDate = "12/10/26", .longForm = true, .newFilesScanDate = "12/14/26"})},
      {"DOOR32.SYS", Lf(Door32Sys{.commType = "0", .handle = "-1"})}},
     "",
     "14 Dec 26",
     2,
     std::nullopt},
    {"Synchronet with its socket duplicated for the door",
     {{"DOOR.SYS",
       Lf(DoorSys{.lastCallDate = "12/10/26", .longForm = true, .newFilesScanDate = "12/14/26"})},
      {"DOOR32.SYS", Lf(Door32Sys{.commType = "2", .handle = "7"})}},
     "",
     "14 Dec 26",
     2,
     7},
};

class BoardPackageRun : public testing::TestWithParam<PackageCase> {};

TEST_P(BoardPackageRun, TheCallerTheDatesAndTheLineAreTheOnesThePackageMeans) {
  const PackageCase& c = GetParam();
  WholeRun run;
  PutBoardOfToday(run, true);
  for (const DropFile& file : c.files) run.m.files.PutFile(file.name, file.text);
  std::vector<std::string> arguments = kBoardOfToday;
  if (!c.record.empty()) {
    run.m.files.PutFile("FILES.REC", c.record);
    arguments.push_back("/R");
  }

  const sim::RunResult r = run.Start(arguments);

  EXPECT_EQ(r.status, 0);
  EXPECT_NE(run.LineText().find(Announcement(c.announced)), std::string::npos) << run.LineText();
  EXPECT_EQ(run.Log(), (std::vector<std::string>{
                           "+ TEMBREL John Doe: start.",
                           "  TEMBREL John Doe: " + std::to_string(c.found) + " files found.",
                           "- TEMBREL John Doe: Normal ending."}));
  using Bindings = std::vector<std::pair<std::uint16_t, int>>;
  const Bindings bound = c.boundHandle ? Bindings{{std::uint16_t{0}, *c.boundHandle}} : Bindings{};
  EXPECT_EQ(run.m.fossil.Bindings(), bound);
  EXPECT_EQ(run.m.fossil.CountCalls(FossilFunction::kInitialise, std::nullopt, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Packages, BoardPackageRun, testing::ValuesIn(kPackages),
                         [](const auto& c) { return CaseName(c.param.what); });

class Door32SysRunTest : public WholeRunTest {
 protected:
  void SetUp() override { PutBoardOfToday(*this, false); }
  void PutDoor32Sys(const Door32Sys& door32) {
    m.files.PutFile("door32.sys", boardkit::Door32SysText(door32));
  }
};

// door32.sys holds no date: every file is new to a caller the door knows
// nothing of, and the reply says so, as to a caller whose record has no
// last call.
TEST_F(Door32SysRunTest, WithOnlyDoor32SysAndNoRecordEveryCallIsAFirstVisit) {
  PutDoor32Sys({.commType = "2", .handle = "4", .emulation = "0"});

  const sim::RunResult r = Start(kBoardOfToday);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(LineText(), kBanner + Announcement(" 1 Jan 70") +
                            "Since this is your first visit, all files are new.\r\n" + Summary(0));
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 0 files found.",
                                             "+ TEMBREL John Doe: First time user."}));
  EXPECT_EQ(m.fossil.Bindings(), (std::vector<std::pair<std::uint16_t, int>>{{0, 4}}));
}

TEST(Door32SysRecordRun, WithOnlyDoor32SysACallerInTheRecordGetsTheRecordsDay) {
  WholeRun run;
  PutBoardOfToday(run, true);
  run.m.files.PutFile("DOOR32.SYS",
                      boardkit::Door32SysText({.commType = "0", .handle = "-1", .emulation = "0"}));
  run.m.files.PutFile("FILES.REC", "2026-12-10 John Doe\r\n");
  std::vector<std::string> arguments = kBoardOfToday;
  arguments.push_back("/R");

  const sim::RunResult r = run.Start(arguments);

  EXPECT_EQ(r.status, 0);
  EXPECT_NE(run.LineText().find(Announcement("10 Dec 26")), std::string::npos);
  EXPECT_EQ(run.Log()[1], "  TEMBREL John Doe: 2 files found.");
  EXPECT_TRUE(run.m.fossil.Bindings().empty());
}

// The caller's name, terminal and rate, as each package fills the lines.
TEST_F(Door32SysRunTest, TheCallerIsTheRealNameOrTheAliasWithTheEmulationsColours) {
  const struct {
    const char* what;
    Door32Sys door32;
    const char* name;
    bool ansi;
  } cases[] = {
      {"real name, ASCII", {.realName = "Jane Roe", .emulation = "0"}, "Jane Roe", false},
      {"alias for an empty real name", {.realName = "", .alias = "Cyberjane"}, "Cyberjane", true},
      {"ANSI", {.emulation = "1"}, "John Doe", true},
      {"Avatar", {.emulation = "2"}, "John Doe", true},
      {"RIP", {.emulation = "3"}, "John Doe", true},
      {"MaxGfx", {.emulation = "4"}, "John Doe", true},
      {"a number past MaxGfx", {.emulation = "5"}, "John Doe", false},
      {"the word ANSI", {.emulation = "ANSI"}, "John Doe", true},
      {"the word ansi", {.emulation = "ansi"}, "John Doe", true},
      {"the word ASCII", {.emulation = "ASCII"}, "John Doe", false},
      {"a name past 36 characters",
       {.realName = std::string(40, 'N')},
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WholeRun run;
    PutBoardOfToday(run, false);
    run.m.files.PutFile("DOOR32.SYS", Lf(c.door32));
    EXPECT_EQ(run.Start(kBoardOfToday).status, 1);
    EXPECT_EQ(run.Log().front(), "+ TEMBREL " + std::string(c.name) + ": start.");
    EXPECT_EQ(run.LineText().find('\x1B') != std::string::npos, c.ansi);
  }
}

TEST_F(Door32SysRunTest, X00ModeSetsTheRateOfLineThree) {
  PutDoor32Sys({.lineRate = "2400"});
  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "/D", "/Y", "/X"}).status, 1);
  EXPECT_EQ(m.fossil.CountCalls(FossilFunction::kSetRate, 0xA0 + 3), 1);
}

// Only a telnet comm type with a handle hands the line down; anything else
// leaves the configured port, here the parameter file's port 2.
TEST_F(Door32SysRunTest, OnlyATelnetHandleOfZeroOrMoreBindsTheConfiguredPort) {
  const struct {
    const char* commType;
    const char* handle;
    bool bound;
  } cases[] = {
      {"2", "3", true},  {"2", "0", true},     {"2", "-1", false}, {"0", "3", false},
      {"1", "3", false}, {"2", "none", false}, {"3", "3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.commType) + "/" + c.handle);
    WholeRun run;
    PutBoardOfToday(run, false);
    run.m.files.PutFile("BBS.PRM", boardkit::PrmFileBytes({.port = 2}));
    run.m.files.PutFile("DOOR32.SYS",
                        boardkit::Door32SysText({.commType = c.commType, .handle = c.handle}));
    run.m.fossil.Port(2).SetCarrier(true);
    run.m.fossil.Port(2).When("Press Enter", "\r");
    EXPECT_EQ(run.Start(kBoardOfToday).status, 1);
    using Bindings = std::vector<std::pair<std::uint16_t, int>>;
    const Bindings bound = c.bound ? Bindings{{std::uint16_t{2}, std::atoi(c.handle)}} : Bindings{};
    EXPECT_EQ(run.m.fossil.Bindings(), bound);
    EXPECT_EQ(run.m.fossil.CountCalls(FossilFunction::kInitialise, std::nullopt, 2), 1);
  }
}

// A board that hands down a handle the door cannot use would leave its
// caller before a blank screen until the time-out.
TEST_F(Door32SysRunTest, AHandleThatIsNoCallersLineIsAFossilProblem) {
  PutDoor32Sys({.commType = "2", .handle = "9"});
  m.fossil.MakeMisfit(9, "is not open");

  const sim::RunResult r = Start(kBoardOfToday);

  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(Console(), "Fossil Problem\r\n");
  EXPECT_EQ(Log(), std::vector<std::string>{"! Fossil Problem"});
  EXPECT_EQ(m.fossil.CountCalls(FossilFunction::kInitialise), 0);
  EXPECT_EQ(LineText(), "");
}

TEST_F(Door32SysRunTest, ADoor32SysOfFewerThanElevenLinesCannotBeRead) {
  for (const bool withDoorSys : {false, true}) {
    SCOPED_TRACE(withDoorSys ? "with DOOR.SYS" : "alone");
    WholeRun run;
    PutBoardOfToday(run, false);
    if (withDoorSys) {
      run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.lastCallDate = "12/10/26"}));
    }
    run.m.files.PutFile("door32.sys", boardkit::Door32SysText({.lineCount = 10}));
    EXPECT_EQ(run.Start(kBoardOfToday).status, 2);
    EXPECT_EQ(run.Console(), "Error Reading: DOOR32.SYS\r\n");
    EXPECT_EQ(run.Log(), std::vector<std::string>{"! Error Reading: DOOR32.SYS"});
    EXPECT_EQ(run.m.fossil.CountCalls(FossilFunction::kInitialise), 0);
  }
}

// With both files, a DOOR.SYS that cannot be read is reported as alone.
TEST_F(Door32SysRunTest, ADamagedDoorSysBesideAGoodDoor32SysIsStillAnError) {
  m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.lineCount = 12}));
  PutDoor32Sys({});
  EXPECT_EQ(Start(kBoardOfToday).status, 2);
  EXPECT_EQ(Console(), "Error Reading: DOOR.SYS\r\n");
}

TEST_F(Door32SysRunTest, AFailedReadOfDoor32SysIsReportedUnderItsName) {
  for (const sim::FileOp op : {sim::FileOp::kOpenRead, sim::FileOp::kRead, sim::FileOp::kClose}) {
    WholeRun run;
    PutBoardOfToday(run, false);
    run.m.files.PutFile("DOOR32.SYS", boardkit::Door32SysText({}));
    run.m.files.FailNth(op, "DOOR32.SYS", 1, 5);
    EXPECT_EQ(run.Start(kBoardOfToday).status, 2);
    EXPECT_EQ(run.Console(), "Error Reading: DOOR32.SYS\r\n");
  }
}

}  // namespace
}  // namespace tembrel::test
