// Whole runs with /D: the caller from DOOR.SYS in the current directory, as
// a board of today writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lister/whole_run.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::test {
namespace {

using boardkit::DoorSys;
using sim::FossilFunction;

const std::vector<std::string> kDoorSysRun = {"FILES.LST", "OPUS.LOG", "/D"};

class DoorSysRunTest : public WholeRunTest {
 protected:
  void PutDoorSys(const DoorSys& doorSys) {
    m.files.PutFile("DOOR.SYS", boardkit::DoorSysText(doorSys));
  }
  // A list of one area whose entries are dated `dates` (mm-dd-yy).
  std::vector<std::string> PutDated(const std::vector<std::string>& dates) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < dates.size(); ++i) {
      entries.push_back(ListEntry("FILE" + std::to_string(i + 1) + ".ZIP", dates[i]));
    }
    PutList(ListBlock("Uploads", entries) + ListEnd());
    return entries;
  }
  // The caller presses Enter at the date prompt and at the end.
  void AnswerEnter(sim::SimPort& line) {
    line.When(kDatePrompt, "\r");
    line.When("Press Enter", "\r");
  }
};

TEST_F(DoorSysRunTest, TheShortFormRunsLikeAnOpusCallWithoutAnyOpusFile) {
  PutDoorSys({.name = "Jane Roe", .lastCallDate = "04/01/91", .graphics = "NG"});
  const std::vector<std::string> entries = PutDated({"04-02-91", "03-31-91", "04-01-91"});
  AnswerEnter(Line());

  const sim::RunResult r = Start(kDoorSysRun);

  EXPECT_EQ(r.status, 0);
  // Midnight of the date: the files of the last call's own day are new.
  EXPECT_EQ(LineText(), kBanner + Announcement(" 1 Apr 91") + kDatePrompt + "\r\n" +
                            Confirmation(" 1 Apr 91") + BlockTitle("Uploads") + Shown(entries[0]) +
                            Shown(entries[2]) + kBlockEnd + Summary(2));
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL Jane Roe: start.",
                                             "  TEMBREL Jane Roe: 2 files found.",
                                             "- TEMBREL Jane Roe: Normal ending."}));
  EXPECT_EQ(Console(), "");
}

TEST_F(DoorSysRunTest, TheLongFormsNewFilesScanDateIsTheThresholdWhenItReads) {
  struct Case {
    const char* what;
    DoorSys doorSys;
    const char* announced;
    int found;
  };
  // Line 17 says 1 April, line 43 (when used) 20 March.
  const Case cases[] = {
      {"line 43 present", {.longForm = true, .newFilesScanDate = "03/20/91"}, "20 Mar 91", 3},
      {"short form: no line 43", {.longForm = false}, " 1 Apr 91", 1},
      {"line 43 empty", {.longForm = true, .newFilesScanDate = ""}, " 1 Apr 91", 1},
      {"line 43 invalid", {.longForm = true, .newFilesScanDate = "03/32/91"}, " 1 Apr 91", 1},
      {"only 42 lines",
       {.longForm = true, .newFilesScanDate = "03/20/91", .lineCount = 42},
       " 1 Apr 91",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WholeRun run;
    DoorSys doorSys = c.doorSys;
    doorSys.lastCallDate = "04/01/91";
    run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText(doorSys));
    run.PutList(
        ListBlock("Uploads", {ListEntry("A.ZIP", "03-20-91"), ListEntry("B.ZIP", "03-25-91"),
                              ListEntry("C.ZIP", "04-01-91")}) +
        ListEnd());
    AnswerEnter(run.Line());
    EXPECT_EQ(run.Start(kDoorSysRun).status, 0);
    EXPECT_NE(run.LineText().find(Announcement(c.announced)), std::string::npos);
    EXPECT_EQ(run.Log()[1], "  TEMBREL John Doe: " + std::to_string(c.found) + " files found.");
  }
}

// A board's clock of 22 December 2026, a caller whose last call was
// 1 December 2026, and a list with an entry of 20 December 2026.
TEST_F(DoorSysRunTest, TwoAndFourDigitYearsWithAndWithoutTheCenturyWindow) {
  struct Case {
    const char* what;
    const char* lastCall;
    bool window;
    int status;
    const char* announced;
    int found;  // with status 0
  };
  const Case cases[] = {
      {"two digits, /Y", "12/01/26", true, 0, " 1 Dec 26", 1},
      {"four digits, /Y", "12/01/2026", true, 0, " 1 Dec 26", 1},
      {"two digits, /Y, from the last century", "12-01-99", true, 0, " 1 Dec 99", 2},
      // The boards' rule: 26 is 1926, which no call can be from.
      {"two digits without /Y", "12/01/26", false, 3, nullptr, 0},
      {"two digits, /Y, past this year", "12-01-27", true, 3, nullptr, 0},
      {"four digits, /Y, before 1980", "12/01/1979", true, 3, nullptr, 0},
      {"four digits far ahead", "01/01/2136", true, 3, nullptr, 0},
      {"1926 on New Year's day is no first visit", "01/01/26", false, 3, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WholeRun run;
    run.m.clock.SetStart({2026, 12, 22, 9, 5, 12});
    run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.lastCallDate = c.lastCall}));
    const std::string entry = ListEntry("NEW.ZIP", "12-20-26");
    run.PutList(ListBlock("Uploads", {ListEntry("OLD.ZIP", "11-30-26"), entry}) + ListEnd());
    // A wrong year ends the run before the date prompt.
    if (c.status == 0) run.Line().When(kDatePrompt, "\r");
    run.Line().When("Press Enter", "\r");
    std::vector<std::string> arguments = kDoorSysRun;
    if (c.window) arguments.push_back("/Y");

    EXPECT_EQ(run.Start(arguments).status, c.status);
    if (c.status == 0) {
      EXPECT_NE(run.LineText().find(Announcement(c.announced)), std::string::npos);
      EXPECT_NE(run.LineText().find(Shown(entry)), std::string::npos);
      EXPECT_EQ(run.Log()[1], "  TEMBREL John Doe: " + std::to_string(c.found) + " files found.");
    } else {
      // Told before any date is announced, and named for the file it was.
      EXPECT_EQ(run.LineText().find("Searching for new files"), std::string::npos);
      EXPECT_NE(run.LineText().find("Something was wrong in the DOOR.SYS...\r\n"),
                std::string::npos);
      // Without /Y the log's stamp of 2026 is a character longer, so the
      // line is looked at by its tag and its text.
      const std::string last = run.Log().back();
      EXPECT_EQ(last.substr(0, 2), "! ");
      EXPECT_TRUE(last.ends_with(" TEMBREL John Doe: Incorrect year in DOOR.SYS.")) << last;
    }
  }
}

// The calendar's first second is what a board writes when it has no date:
// under /D it is a wrong year, told before the announcement, where a last
// call of 0 in an Opus record is a first visit.
TEST_F(DoorSysRunTest, ABoardsDateOfNewYear1970IsAWrongYearAndNoFirstVisit) {
  PutDoorSys({.lastCallDate = "01/01/70"});
  PutDated({"04-02-91"});
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start(kDoorSysRun).status, 3);
  EXPECT_EQ(LineText(), kBanner + "Something was wrong in the DOOR.SYS...\r\n" + Summary(0));
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 0 files found.",
                                             "! TEMBREL John Doe: Incorrect year in DOOR.SYS."}));
}

TEST_F(DoorSysRunTest, ComZeroIsTheLocalLineWithoutAnyDriverCall) {
  PutDoorSys({.port = "COM0:", .name = "Sysop Here"});
  const std::vector<std::string> entries = PutDated({"04-02-91"});
  // No driver answers on any port: the local line needs none.
  Line().SetDriverPresent(false);
  m.keyboard.Type("\r\r");

  const sim::RunResult r = Start({"FILES.LST", "OPUS.LOG", "/D/X"});

  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(m.fossil.Calls().empty());
  EXPECT_EQ(LineText(), "");
  // As without a carrier: the caller's output on the console, the typed
  // Enter echoed there too, the keys from the local keyboard; and not a
  // word about a missing carrier or driver.
  EXPECT_EQ(Console(), kBanner + Announcement(" 1 Apr 91") + kDatePrompt + "\r\n" +
                           Confirmation(" 1 Apr 91") + BlockTitle("Uploads") + Shown(entries[0]) +
                           kBlockEnd + Summary(1));
  EXPECT_EQ(Log().front(), "+ TEMBREL Sysop Here: start.");
  EXPECT_EQ(m.keyboard.KeysLeft(), 0u);
}

// A door started on the local line with nobody at the keyboard must not
// wait for ever: it ends at the time-out, as without a carrier.
TEST_F(DoorSysRunTest, ComZeroWithNobodyAtTheKeyboardEndsAtTheTimeOut) {
  PutDoorSys({.port = "COM0:"});
  PutDated({"04-02-91"});

  const sim::RunResult r = Start(kDoorSysRun);

  EXPECT_EQ(r.status, 193);
  EXPECT_TRUE(m.fossil.Calls().empty());
  EXPECT_NE(Console().find(kDatePrompt), std::string::npos);
}

TEST_F(DoorSysRunTest, TheBoardsPortWinsOverTheConfiguredOne) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* portLine;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"COM2: over the command line's port 0",
       {"FILES.LST", "OPUS.LOG", "C:\\OPUS\\", "0", "0", "/D"},
       "COM2:",
       1},
      {"COM1: over the parameter file's port 3", kDoorSysRun, "COM1:", 0},
      {"no port on line 1: the parameter file's", kDoorSysRun, "TELNET", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WholeRun run;
    run.m.files.PutFile("BBS.PRM", boardkit::PrmFileBytes({.port = 3}));
    run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.port = c.portLine}));
    run.PutList(ListBlock("Uploads", {}) + ListEnd());
    sim::SimPort& line = run.m.fossil.Port(c.port);
    line.SetCarrier(true);
    AnswerEnter(line);
    EXPECT_EQ(run.Start(c.arguments).status, 0);
    EXPECT_NE(line.LineText().find(kBanner), std::string::npos);
    EXPECT_EQ(run.m.fossil.CountCalls(FossilFunction::kInitialise), 1);
  }
}

TEST_F(DoorSysRunTest, AnsiFromTheGraphicsLine) {
  struct Case {
    const char* graphics;
    bool escapes;
  };
  for (const Case& c : {Case{"GR", true}, Case{"NG", false}, Case{"7E", false}}) {
    SCOPED_TRACE(c.graphics);
    WholeRun run;
    run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.graphics = c.graphics}));
    run.PutList(ListBlock("Uploads", {ListEntry("NEW.ZIP", "04-02-91")}) + ListEnd());
    AnswerEnter(run.Line());
    EXPECT_EQ(run.Start(kDoorSysRun).status, 0);
    EXPECT_EQ(run.LineText().find('\x1B') != std::string::npos, c.escapes);
  }
}

TEST_F(DoorSysRunTest, X00ModeSetsTheRateOfLineTwoWhenItIsOne) {
  struct Case {
    const char* rate;
    int setRateCalls;
  };
  for (const Case& c : {Case{"2400", 1}, Case{"115200", 0}, Case{"fast", 0}}) {
    SCOPED_TRACE(c.rate);
    WholeRun run;
    run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.lineRate = c.rate}));
    run.PutList(ListBlock("Uploads", {}) + ListEnd());
    AnswerEnter(run.Line());
    EXPECT_EQ(run.Start({"FILES.LST", "OPUS.LOG", "/D", "/X"}).status, 0);
    EXPECT_EQ(run.m.fossil.CountCalls(FossilFunction::kSetRate), c.setRateCalls);
    if (c.setRateCalls > 0) {
      EXPECT_EQ(run.m.fossil.CountCalls(FossilFunction::kSetRate, 0xA0 + 3), 1);
    }
  }
}

TEST_F(DoorSysRunTest, DWinsOverTheLastUserModes) {
  m.files.PutFile("LastUser.BBS", boardkit::LastUserRecord({.name = "Wrong Reader"}));
  PutDoorSys({.name = "Right Reader"});
  PutDated({});
  AnswerEnter(Line());
  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "/M/D/O"}).status, 0);
  EXPECT_EQ(Log().front(), "+ TEMBREL Right Reader: start.");
}

TEST_F(DoorSysRunTest, CrLfAndLfFilesGiveTheSameRun) {
  std::string shown[2];
  std::vector<std::string> logs[2];
  const char* lineEnds[2] = {"\r\n", "\n"};
  for (int i = 0; i < 2; ++i) {
    WholeRun run;
    run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText({.name = "Any End",
                                                           .longForm = true,
                                                           .newFilesScanDate = "03-31-91",
                                                           .lineEnd = lineEnds[i]}));
    run.PutList(ListBlock("Uploads", {ListEntry("NEW.ZIP", "03-31-91")}) + ListEnd());
    AnswerEnter(run.Line());
    EXPECT_EQ(run.Start(kDoorSysRun).status, 0);
    shown[i] = run.LineText();
    logs[i] = run.Log();
  }
  EXPECT_EQ(shown[1], shown[0]);
  EXPECT_NE(shown[0].find(Announcement("31 Mar 91")), std::string::npos);
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_EQ(logs[0].front(), "+ TEMBREL Any End: start.");
}

TEST_F(DoorSysRunTest, AnUnusableDoorSysEndsWithTwoBeforeTheLineIsOpened) {
  struct Case {
    const char* what;
    bool present;
    DoorSys doorSys;
  };
  const Case cases[] = {
      {"missing", false, {}},
      {"too short for line 20", true, {.lineCount = 19}},
      {"no date that reads", true, {.lastCallDate = "1 Apr 91"}},
      {"no date in either place",
       true,
       {.lastCallDate = "", .longForm = true, .newFilesScanDate = "soon"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WholeRun run;
    if (c.present) run.m.files.PutFile("DOOR.SYS", boardkit::DoorSysText(c.doorSys));
    // A good Opus caller is there too: /D reads DOOR.SYS and nothing else.
    run.PutCaller();
    run.PutList(ListBlock("Uploads", {}) + ListEnd());
    EXPECT_EQ(run.Start(kDoorSysRun).status, 2);
    EXPECT_EQ(run.Console(), "Error Reading: DOOR.SYS\r\n");
    EXPECT_EQ(run.Log(), std::vector<std::string>{"! Error Reading: DOOR.SYS"});
    EXPECT_EQ(run.m.fossil.CountCalls(FossilFunction::kInitialise), 0);
  }
}

}  // namespace
}  // namespace tembrel::test
