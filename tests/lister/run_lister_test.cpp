/*
 * Runs the whole lister on a simulated machine and compares what came out on the caller's line,
 * the console and the log, together with the exit status. A test first puts the user file and the
 * list in place and schedules the caller's answers, and then calls Start, which returns when the
 * run has ended, so nothing can be added in between. The early tests cover the usage text, the
 * next ones full listings and the command-line forms, and the rest the ways a run ends early.
 * Expected texts are built from the same helpers that build the list, so a changed layout has to
 * be changed there.
 */
#include "lister/run_lister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lister/whole_run.h"

namespace tembrel::test {
namespace {

using sim::FossilFunction;

// The usage text, line by line.
const std::string kUsage =
    "Tembrel 1.01  -  Use with Ulvara 2.12 - 2.13 and Opus or Maximus\r\n"
    "  Shows the caller the files that are new since the last Log-In.\r\n"
    "\r\n"
    "  Tembrel <FileList> <LogFile> [<PrmFile>] [<Flags>]\r\n"
    "  Tembrel <FileList> <LogFile> <SystemPath> [<port>] [<task>] [<Flags>]\r\n"
    "\r\n"
    "     <FileList>   : Ulvara 2.12 generated filelist.\r\n"
    "     <LogFile>    : Opus compatible logfile.\r\n"
    "     <PrmFile>    : Opus 1.10 Prmfile.\r\n"
    "     <SystemPath> : Path to Lastuser file.\r\n"
    "\r\n"
    "     <Flags> : One or more of the following seperated by spaces\r\n"
    "\r\n"
    "        /E : Skip 'Press enter' option before exiting.\r\n"
    "        /O : Opus 1.03 mode\r\n"
    "        /M : Maximus 1.02 mode\r\n"
    "        /T : Use Lastus??.Tmp instead of LastUs??.Dat\r\n"
    "        /X : X00 compatibility mode.\r\n"
    "        /Y : Two-digit years 00-79 are 2000-2079.\r\n"
    "        /D : Read the caller from DOOR.SYS and door32.sys.\r\n"
    "        /R : Remember what each caller has seen (<FileList>.REC)\r\n"
    "        /U : The caller's terminal is UTF-8.\r\n"
    "\r\n";

// The view is copied into a string first because + does not join a string and a string_view.
// Sgr("0;44;1;33") gives ESC, "[0;44;1;33m".
std::string Sgr(std::string_view parameters) {
  return "\x1B[" + std::string(parameters) + "m";
}

// The caller presses Enter at the date prompt and at the end.
void AnswerEnterTwice(sim::SimPort& line) {
  // The answers hang on the prompt texts, not on time. A bare Enter here keeps the day of the last
  // call, which the confirmation then repeats.
  line.When(kDatePrompt, "\r");
  line.When("Press Enter", "\r");
}

TEST_F(WholeRunTest, WithoutArgumentsTheUsageIsShownAndNothingElseHappens) {
  const sim::RunResult r = Start(std::vector<std::string>{});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Console(), kUsage);
  EXPECT_TRUE(m.fossil.Calls().empty());
  EXPECT_FALSE(m.files.Exists(kLogName));
}

// A sysop who asks the door for help gets the usage text, not a run that
// takes the question for a file list and fails on a missing user file.
TEST_F(WholeRunTest, AskedForHelpAloneTheDoorShowsTheUsageAndEndsWithZero) {
  for (const char* help : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(help);
    // A fresh machine for each spelling, as console text and driver calls left from the spelling
    // before would spoil the comparisons.
    WholeRun run;
    const sim::RunResult r = run.Start({help});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(run.Console(), kUsage);
    EXPECT_TRUE(run.m.fossil.Calls().empty());
  }
}

// Only the three spellings alone ask for help: in any other place, or with
// other arguments, the words are read as the command line always read them.
TEST_F(WholeRunTest, AHelpWordAmongOtherArgumentsIsReadAsAnArgument) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"another single argument", {"-help"}},
      {"help in upper case", {"-H"}},
      {"help before a log name", {"--help", "OPUS.LOG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WholeRun run;
    const sim::RunResult r = run.Start(c.arguments);
    EXPECT_TRUE(r.exited);
    // The word was taken for the file list, so the run went on to the user file of task 0, which
    // this board does not have.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(run.Console(), "Error Reading: LastUs00.DAT\r\n");
  }
}

// Three blocks: entries before and after the last call, continuation and
// separator lines, a date the filter cannot read, an over-long line, and
// the closing box with its totals behind it.
TEST_F(WholeRunTest, ANormalRunShowsTheNewEntriesOfEveryBlockAndEndsWithZero) {
  PutCaller();
  // The last call was on 1 April 1991, so 04-02-91 is new while 04-01-91, the very day of the
  // call, is not.
  const std::string newArc = ListEntry("NEW.ARC", "04-02-91", "Archiver");
  const std::string sameDay = ListEntry("SAME.ZIP", "04-01-91", "Dated the day of the last call");
  // 15 cannot be a month, so this date is read as 15 April and the entry is new.
  const std::string dayFirst = ListEntry("DAYFIRST.ZIP", "15/04/91", "Day first");
  // What lies beyond column 80 is skipped, even when it looks like an entry.
  std::string longLine = ListEntry("LONG.ZIP", "05-01-91", "Over-long line");
  // Pads the entry with dots to exactly 80 characters, so that the hidden entry starts in column
  // 81. Of the padded line the caller sees the description up to column 77, as Shown takes 46
  // characters from offset 31.
  longLine.resize(80, '.');
  longLine += ListEntry("HIDDEN.ZIP", "05-01-91");
  const std::string future = ListEntry("FUTURE.LZH", "01-01-05", "Years 00-15 wrap above");
  // The block behind ListEnd repeats an entry that is new. If the search did not stop at the
  // closing box, the entry would be shown again and the total would be 5 instead of 4.
  PutList(ListBlock("Area 1 - Utilities", {ListEntry("OLD.ZIP", "03-31-91"), newArc,
                                           std::string(31, ' ') + "continued description",
                                           std::string(79, '-'), sameDay}) +
          ListBlock("Area 2 - Games", {ListEntry("BAD.ZIP", "04.02.91"), dayFirst, longLine}) +
          ListBlock("Area 3 - Empty", {ListEntry("ANCIENT.ZIP", "01-01-85")}) +
          ListBlock("Area 4 - Odd", {future}) + ListEnd() + ListBlock("After the end", {newArc}));
  AnswerEnterTwice(Line());

  const sim::RunResult r = Start();

  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  // Area 3 has nothing new and still gets its title and block end. The four files are NEW.ARC,
  // DAYFIRST.ZIP, LONG.ZIP and FUTURE.LZH; BAD.ZIP is passed over because its date has dots.
  const std::string expected =
      kBanner + Announcement(" 1 Apr 91") + kDatePrompt + "\r\n" + Confirmation(" 1 Apr 91") +
      BlockTitle("Area 1 - Utilities") + Shown(newArc) + kBlockEnd + BlockTitle("Area 2 - Games") +
      Shown(dayFirst) + Shown(longLine.substr(0, 80)) + kBlockEnd + BlockTitle("Area 3 - Empty") +
      kBlockEnd + BlockTitle("Area 4 - Odd") + Shown(future) + kBlockEnd + Summary(4);
  EXPECT_EQ(LineText(), expected);
  EXPECT_EQ(Line().LocalScreenText(), expected);
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 4 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
  // A run that ends normally must have closed the list, the log and the user file.
  EXPECT_EQ(m.files.OpenFiles(), 0);
}

// The first usage form on an Opus 1.10 board, for an ANSI caller: the
// parameter file gives the directory, the colours go over the line.
TEST_F(WholeRunTest, AnAnsiCallerGetsEveryColourOnce) {
  // No parameter file is named on the command line below, so the one called BBS.PRM is used.
  m.files.PutFile("BBS.PRM", boardkit::PrmFileBytes({.texts = {{5, "C:\\OPUS\\"}}}));
  // With flag 0x20 the caller gets colours; the next test sets 0x10 instead and expects none.
  PutCaller(0x20);
  const std::string entry = ListEntry("NEW.ARC", "04-02-91", "Archiver");
  PutList(ListBlock("Utilities", {ListEntry("OLD.ZIP", "03-31-91"), entry}) + ListEnd());
  AnswerEnterTwice(Line());

  const sim::RunResult r = Start({"FILES.LST", "OPUS.LOG"});

  EXPECT_EQ(r.status, 0);
  // Each sequence starts with 0, which resets the one before, so the blinking (5) of "Working..."
  // does not carry over into the entry that follows. The entry is sent in four colours: the name
  // padded to 14 characters, the size in 9, the date with two blanks, and the description.
  const std::string expected =
      Sgr("0;40;1;32") + kBanner +                                                                //
      Sgr("0;40;1;33") + "Searching for new files since " +                                       //
      Sgr("0;40;1;31") + "last Log-In " +                                                         //
      Sgr("0;40;1;37") + "( 1 Apr 91).\r\n\r\n" + kDatePrompt + "\r\n" +                          //
      Sgr("0;40;1;33") + "Searching for new files since " +                                       //
      Sgr("0;40;1;37") + " 1 Apr 91.\r\n\r\n" +                                                   //
      "\r\n" + Sgr("0;44;1;37") + Sgr("0;44;1;33") + AreaTitle("Utilities") + Sgr("0;40;1;33") +  //
      "\r\n\r\n" + Sgr("0;40;1;37;5") + kWorking +                                                //
      Sgr("0;40;1;32") + "NEW.ARC       " + Sgr("0;40;1;33") + "   12345 " +                      //
      Sgr("0;40;1;31") + "04-02-91  " + Sgr("0;40;1;37") + "Archiver\r\n" +                       //
      Sgr("0;40;1;37;5") + kWorking + kBlockEnd +                                                 //
      Sgr("0;40;37") + kErase + "\n" + "End list.\r\n    Total files found : " +                  //
      Sgr("0;40;1;37") + "      1\r\n\r\n" +                                                      //
      Sgr("0;40;1;32") + "Thanks for using " + Sgr("0;40;1;33") + "Tembrel! 1.01 " +              //
      Sgr("0;40;1;31") + "Happy downloading!\r\n" +                                               //
      Sgr("0;40;37") + "Press Enter" + Sgr("0;40;36") + "\r\n";
  // The whole text is compared, so a colour sent twice or at another place fails the test.
  EXPECT_EQ(LineText(), expected);
}

TEST_F(WholeRunTest, ACallerWithoutAnsiGetsNotOneEscapeByte) {
  PutCaller(0x10);
  PutList(ListBlock("Utilities", {ListEntry("NEW.ARC", "04-02-91")}) + ListEnd());
  AnswerEnterTwice(Line());
  EXPECT_EQ(Start().status, 0);
  // Shows that the listing really ran; without this the search for an escape byte would also pass
  // on an empty line.
  EXPECT_NE(LineText().find("NEW.ARC"), std::string::npos);
  EXPECT_EQ(LineText().find('\x1B'), std::string::npos);
}

TEST_F(WholeRunTest, TheParameterFileGivesTaskPortAndDirectory) {
  m.files.PutFile("BBS.PRM", boardkit::PrmFileBytes(
                                 {.task = 12, .port = 1, .texts = {{5, "C:\\OPUS\\LINE\\"}}}));
  // The task number goes into the file name as two hexadecimal digits: 12 is 0C.
  PutOpusUser({.name = "Jane Roe", .lastCall = Seconds(kLastCall)}, "C:\\OPUS\\LINE\\LastUs0C.DAT");
  PutList(ListBlock("Utilities", {}) + ListEnd());
  // The fixture raises the carrier on port 0 alone, so port 1 needs its own, as well as its own
  // answers.
  m.fossil.Port(1).SetCarrier(true);
  m.fossil.Port(1).When(kDatePrompt, "\r");
  m.fossil.Port(1).When("Press Enter", "\r");

  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG"}).status, 0);
  EXPECT_NE(m.fossil.Port(1).LineText().find(kBanner), std::string::npos);
  // Nothing may reach port 0, although its carrier is up.
  EXPECT_EQ(LineText(), "");
  EXPECT_EQ(Log().front(), "+ TEMBREL Jane Roe: start.");
}

TEST_F(WholeRunTest, TheSecondFormTakesPortTaskAndTmpFromTheArguments) {
  // The arguments "1" and "3" below are the port and the task, and /T swaps the extension DAT for
  // TMP, hence LastUs03.TMP.
  PutOpusUser({.name = "Jane Roe", .lastCall = Seconds(kLastCall)}, "C:\\OPUS\\LastUs03.TMP");
  PutList(ListBlock("Utilities", {}) + ListEnd());
  m.fossil.Port(1).SetCarrier(true);
  // One answer is enough, because /E leaves out the wait at the end.
  m.fossil.Port(1).When(kDatePrompt, "\r");

  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "C:\\OPUS\\", "1", "3", "/T", "/E"}).status, 0);
  EXPECT_NE(m.fossil.Port(1).LineText().find(Summary(0, false)), std::string::npos);
  EXPECT_EQ(Log().front(), "+ TEMBREL Jane Roe: start.");
}

TEST_F(WholeRunTest, TheCallersRateIsSetOnlyInX00Mode) {
  PutOpusUser({.name = "John Doe", .lastCall = Seconds(kLastCall), .lineRate = 2400});
  PutList(ListBlock("Utilities", {}) + ListEnd());
  Line().When(kDatePrompt, "\r");
  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "C:\\OPUS\\", "/E"}).status, 0);
  // The user record holds a rate of 2400, yet without /X the driver is not asked to set it.
  EXPECT_EQ(m.fossil.CountCalls(FossilFunction::kSetRate), 0);

  // A second machine, since the first one already holds the calls, files and log of its run. It is
  // not a WholeRun, so carrier, files and answer are set by hand.
  sim::SimMachine x00;
  x00.files.PutFile(kUserFile,
                    boardkit::OpusUserRecord(
                        {.name = "John Doe", .lastCall = Seconds(kLastCall), .lineRate = 2400}));
  x00.files.PutFile(kListName, ListBlock("Utilities", {}) + ListEnd());
  x00.fossil.Port(0).SetCarrier(true);
  x00.fossil.Port(0).When(kDatePrompt, "\r");
  // Two flags may stand in one argument without a blank between them.
  const std::vector<std::string> arguments = {"FILES.LST", "OPUS.LOG", "C:\\OPUS\\", "/E/X"};
  EXPECT_EQ(sim::RunLibrary(x00, [&](dovian::Door& door) { RunLister(door, arguments); }).status,
            0);
  // The 2400 caller's rate must go to the driver exactly once, as the value 0xA0 + 3 = 0xA3.
  EXPECT_EQ(x00.fossil.CountCalls(FossilFunction::kSetRate, 0xA0 + 3), 1);
}

// The arguments pick the mode and the task. The text in what becomes the test's name as it stands,
// so it may hold only letters, digits and underscores and must differ from case to case. When size
// is 0 the file name is not used.
struct UnreadableUserCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* file;
  std::size_t size;  // 0: no file at all
  const char* shownName;
};

// WholeRunTest is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class UnreadableUserTest : public WholeRunTest,
                           public testing::WithParamInterface<UnreadableUserCase> {};

TEST_P(UnreadableUserTest, EndsWithTwoBeforeTheLineIsOpened) {
  const UnreadableUserCase& c = GetParam();
  if (c.size > 0) m.files.PutFile(c.file, std::string(c.size, 'x'));
  const sim::RunResult r = Start(c.arguments);
  EXPECT_EQ(r.status, 2);
  const std::string message = std::string("Error Reading: ") + c.shownName;
  EXPECT_EQ(Console(), message + "\r\n");
  // The failure is logged although no caller is known yet, so the line holds the bare message
  // without the program's name. It must be the only line: the start of the run has not been logged
  // at this point.
  EXPECT_EQ(Log(), std::vector<std::string>{"! " + message});
  EXPECT_EQ(m.fossil.CountCalls(FossilFunction::kInitialise), 0);
}

// Each of the three modes is tried without its user file and with one that is too short, and both
// must give the same message. The message shows the file name without its directory. In Maximus
// mode the task takes the place of the last letter of LastUser, so task 2 gives LastUse2.BBS.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, UnreadableUserTest,
    testing::Values(
        UnreadableUserCase{
            "Opus110Missing", {"FILES.LST", "OPUS.LOG", "C:\\OPUS\\"}, "", 0, "LastUs00.DAT"},
        UnreadableUserCase{"Opus110Short",
                           {"FILES.LST", "OPUS.LOG", "C:\\OPUS\\"},
                           "C:\\OPUS\\LastUs00.DAT",
                           1082,
                           "LastUs00.DAT"},
        UnreadableUserCase{
            "Opus103Missing", {"FILES.LST", "OPUS.LOG", "/O"}, "", 0, "LastUser.BBS"},
        UnreadableUserCase{
            "Opus103Short", {"FILES.LST", "OPUS.LOG", "/O"}, "LastUser.BBS", 179, "LastUser.BBS"},
        UnreadableUserCase{"MaximusMissing",
                           {"FILES.LST", "OPUS.LOG", "C:\\MAX\\", "0", "2", "/M"},
                           "",
                           0,
                           "LastUse2.BBS"},
        UnreadableUserCase{"MaximusShort",
                           {"FILES.LST", "OPUS.LOG", "C:\\MAX\\", "0", "2", "/M"},
                           "LastUse2.BBS",
                           179,
                           "LastUse2.BBS"}),
    [](const testing::TestParamInfo<UnreadableUserCase>& p) { return std::string(p.param.what); });

TEST_F(WholeRunTest, AFailedCloseOfTheUserFileIsReportedLikeAFailedRead) {
  PutCaller();
  // The record itself is complete and readable; just the first close of the file fails, with error
  // 5. The run must still end with 2 and not go on with the data it has read.
  m.files.FailNth(sim::FileOp::kClose, kUserFile, 1, 5);
  EXPECT_EQ(Start().status, 2);
  EXPECT_EQ(Console(), "Error Reading: LastUs00.DAT\r\n");
}

TEST_F(WholeRunTest, ATaskAboveNineEndsTheLastUserModesWithABell) {
  // Task 10 would need two digits, where LastUse2.BBS has room for one. A user file is put in
  // place so that the task alone can be the cause.
  m.files.PutFile("BBS.PRM", boardkit::PrmFileBytes({.task = 10}));
  m.files.PutFile("LastUser.BBS", boardkit::LastUserRecord({.name = "John Doe"}));
  const sim::RunResult r = Start({"FILES.LST", "OPUS.LOG", "/O"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Console(), "\aCan only handle Tasks below 10\r\n");
  // Unlike an unreadable user file, this error goes to the console and leaves no log behind.
  EXPECT_FALSE(m.files.Exists(kLogName));
}

TEST_F(WholeRunTest, AMissingListIsLoggedAndEndsWith255) {
  PutCaller();
  Line().When(kDatePrompt, "\r");
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 255);
  // The list is looked for after the date has been settled, so the caller has already seen the
  // confirmation when the run stops. No block title and no summary follow.
  EXPECT_EQ(LineText(),
            kBanner + Announcement(" 1 Apr 91") + kDatePrompt + "\r\n" + Confirmation(" 1 Apr 91"));
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "! TEMBREL FILES.LST not found."}));
}

TEST_F(WholeRunTest, AListWithoutAHeaderLineIsOfAnIncompatibleFormat) {
  PutCaller();
  // A closing box is not a header, so the entry behind it belongs to no area and must not be
  // shown, though its date is new.
  PutList(ListEnd() + ListEntry("NEW.ZIP", "04-02-91") + "\r\n");
  Line().When(kDatePrompt, "\r");
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(LineText().find("NEW.ZIP"), std::string::npos);
  EXPECT_EQ(Log().back(), "! TEMBREL incompatible format of FILES.LST");
}

TEST_F(WholeRunTest, AnEmptyListIsOfAnIncompatibleFormat) {
  PutCaller();
  PutList("");
  Line().When(kDatePrompt, "\r");
  EXPECT_EQ(Start().status, 255);
  // An empty file has no header line either, so it gives the same message as a list of the wrong
  // form, not the one for a missing list.
  EXPECT_EQ(Log().back(), "! TEMBREL incompatible format of FILES.LST");
}

TEST_F(WholeRunTest, AListEndedByTheEndOfTheFileEndsNormally) {
  PutCaller();
  const std::string entry = ListEntry("LAST.ZIP", "04-02-91");
  // A closing box before the first block does not end the search.
  PutList(ListEnd() + ListBlock("Only area", {entry}));
  AnswerEnterTwice(Line());
  EXPECT_EQ(Start().status, 0);
  EXPECT_NE(LineText().find(BlockTitle("Only area") + Shown(entry) + kBlockEnd + Summary(1)),
            std::string::npos);
}

TEST_F(WholeRunTest, AFailingListReadEndsTheRunWithItsError) {
  PutCaller();
  PutList(ListBlock("Utilities", Entries(3, "04-02-91")) + ListEnd());
  // Every read of the list from the first one on fails with 101, and that number becomes the exit
  // status.
  m.files.FailFrom(sim::FileOp::kRead, kListName, 1, 101);
  Line().When(kDatePrompt, "\r");
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 101);
  // rfind with position 0 tests whether the text starts with this, so the place in the source that
  // follows "at " may change freely.
  EXPECT_EQ(Console().rfind("Runtime error 101 at ", 0), 0u);
}

TEST_F(WholeRunTest, ALogInAMissingDirectoryEndsTheRunAtTheBannerWithThree) {
  PutCaller();
  PutList(ListBlock("Utilities", {}) + ListEnd());
  // The user file and the list are both good, so the log's directory is the sole cause of the
  // failure.
  const sim::RunResult r = Start({"FILES.LST", "C:\\NOWHERE\\OPUS.LOG", "C:\\OPUS\\"});
  EXPECT_EQ(r.status, 3);
  // The log is opened before the banner goes out, so the caller sees nothing at all.
  EXPECT_EQ(LineText(), "");
  EXPECT_EQ(Console().rfind("Runtime error 3 at run_lister.cpp:", 0), 0u);
  EXPECT_FALSE(m.files.Exists("C:\\NOWHERE\\OPUS.LOG"));
}

TEST_F(WholeRunTest, WithoutAFossilDriverTheRunEndsWithSix) {
  PutCaller();
  Line().SetDriverPresent(false);
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(Console(), "Fossil Problem\r\n");
  // The user file has been read by now, yet the log gets the bare message and no start line,
  // because the line is opened first.
  EXPECT_EQ(Log(), std::vector<std::string>{"! Fossil Problem"});
}

TEST_F(WholeRunTest, WithoutACarrierTheRunUsesTheLocalScreenAndKeyboard) {
  PutCaller();
  const std::string entry = ListEntry("NEW.ARC", "04-02-91");
  PutList(ListBlock("Utilities", {entry}) + ListEnd());
  Line().SetCarrier(false);
  // Both keys wait in the keyboard before the run starts: the first answers the date prompt, the
  // second the wait at the end. The check for keys left over shows that the run took both.
  m.keyboard.Type("\r\r");

  const sim::RunResult r = Start();

  EXPECT_EQ(r.status, 0);
  // DTR is lowered once, and the check below finds not one byte sent over the line.
  EXPECT_EQ(m.fossil.CountCalls(FossilFunction::kDtr, 0), 1);
  EXPECT_EQ(Line().Line().size(), 0u);
  // The typed Enter is echoed through the same local screen write.
  EXPECT_EQ(Line().LocalScreenText(), kBanner + Announcement(" 1 Apr 91") + kDatePrompt + "\r\n" +
                                          Confirmation(" 1 Apr 91") + BlockTitle("Utilities") +
                                          Shown(entry) + kBlockEnd + Summary(1));
  EXPECT_EQ(m.keyboard.KeysLeft(), 0u);
}

TEST_F(WholeRunTest, AHangUpDuringTheListingEndsTheRunWith192) {
  PutCaller();
  PutList(ListBlock("Utilities", Entries(10, "04-02-91")) + ListEnd());
  Line().When(kDatePrompt, "\r");
  // The carrier goes while the third entry is sent.
  const std::string before = kBanner + Announcement(" 1 Apr 91") + kDatePrompt + "\r\n" +
                             Confirmation(" 1 Apr 91") + BlockTitle("Utilities") +
                             Shown(Entries(2, "04-02-91")[0]) + Shown(Entries(2, "04-02-91")[1]);
  // The text in before ends with the "Working..." after the second entry, so the five bytes more
  // are the start of the third entry's name, "FILE3".
  Line().DropCarrierAfterBytes(before.size() + 5);

  const sim::RunResult r = Start();

  EXPECT_EQ(r.status, 192);
  EXPECT_EQ(LineText(), before + "FILE3");
  EXPECT_EQ(Console().rfind("Runtime error 192 at ", 0), 0u);
  // The hang-up ends the run at once, so neither the number of files nor a normal ending is
  // logged.
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

}  // namespace
}  // namespace tembrel::test
