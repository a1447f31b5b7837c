// The recipes for the board packages of today (examples/boards): each
// package's stand-in starts the recipe's script the package's way, with a
// real telnet client as the caller, and the caller sees the new files, the
// board the door's status, the log its lines, and the door's own record
// makes the second call show only what came since the first.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tests/process/stand_in/board_packages.h"
#include "tests/process/stand_in/board_stand_in.h"
#include "tests/process/tmux_pane.h"
#include "tests/support/case_name.h"
#include "tools/boardkit/door_sys.h"
#include "tools/boardkit/file_list.h"

namespace tembrel::process_test {
namespace {

using PackageMaker = BoardPackage (*)(const std::filesystem::path&);

// An entry of the board's list: its name and its age in days (-1: 1991).
struct Upload {
  std::string name;
  int daysAgo;
};

// The board's one area, its title with an accented letter so that the
// caller's screen shows whether the characters came through.
boardkit::FileList AreaList(const std::vector<Upload>& uploads) {
  boardkit::FileList list;
  list.Area("UPLOADS", "Caf\x82 uploads");
  for (const Upload& upload : uploads) {
    const std::string date =
        upload.daysAgo < 0 ? boardkit::MonthFirstDate(1991, 6, 1) : ListDateDaysAgo(upload.daysAgo);
    list.Entry(upload.name, 1000, date, "Uploaded as " + upload.name);
  }
  list.End("Total files: " + std::to_string(uploads.size()));
  return list;
}

const std::vector<Upload> kUploads = {
    {"OLD.ZIP", -1}, {"MONTH.ZIP", 30}, {"FORTNITE.ZIP", 15}, {"WEEK.ZIP", 5}, {"YESTERDY.ZIP", 1}};

// The caller as the board keeps them: last on 20 days ago, the last scan
// of new files 10 days ago.
StandInCaller Caller() {
  return {.lastCall = BoardDateDaysAgo(20), .newScan = BoardDateDaysAgo(10)};
}

// The announcement's 'dd Mon yy'.
std::string Shown(int daysAgo) {
  return DateDaysAgo(daysAgo, "%e %b %y");
}

struct RecipeCase {
  const char* name;
  PackageMaker package;
  const char* directory;  // examples/boards/<directory>
  // The day the first call starts from (-1: fixedDay), and what it lists.
  int firstFromDaysAgo;
  std::vector<std::string> firstListed;
  // The caller's UTF-8 terminal shows the list's boxes and accented
  // letters: someone converts them, the board or the door.
  bool charactersShown = true;
  // The fixed date of the package's drop file, as the door announces it.
  const char* fixedDay = " 7 Jul 90";
};

void PrintTo(const RecipeCase& c, std::ostream* out) {
  *out << c.name;
}

// The package with its door entry for callers on UTF-8 terminals: the
// same command with /U at its end, as the recipes that hand the door's
// bytes on unconverted set up a second entry. The caller's pane is UTF-8.
template <PackageMaker kMaker>
BoardPackage ForUtf8Callers(const std::filesystem::path& wrapper) {
  BoardPackage package = kMaker(wrapper);
  package.command.push_back("/U");
  return package;
}

// WWIV may already have made the caller's last-on date today by the time
// the door runs, and the sources read do not say which port door.sys
// names on line 1: the recipe must not care whether it is COM0:, the
// board's own keyboard.
BoardPackage Wwiv5OnTheBoardsKeyboardLoggedOnToday(const std::filesystem::path& wrapper) {
  BoardPackage package = Wwiv5Package(wrapper);
  package.dropFiles = [written = package.dropFiles](const StandInCaller& caller,
                                                    const CallFacts& facts) {
    StandInCaller loggedOn = caller;
    loggedOn.lastCall = facts.today;
    std::vector<DropFile> files = written(loggedOn, facts);
    for (DropFile& file : files) {
      if (file.name == "door.sys") file.text.replace(0, file.text.find('\r'), "COM0:");
    }
    return files;
  };
  return package;
}

// The package with COM0:, the board's own keyboard, on line 1 of its
// DOOR.SYS: the sources read do not say which port a package writes there
// for a caller on a pty, and the recipe must not care.
template <PackageMaker kMaker>
BoardPackage OnTheBoardsKeyboard(const std::filesystem::path& wrapper) {
  BoardPackage package = kMaker(wrapper);
  package.dropFiles = [written = package.dropFiles](const StandInCaller& caller,
                                                    const CallFacts& facts) {
    std::vector<DropFile> files = written(caller, facts);
    for (DropFile& file : files) {
      if (file.name == "DOOR.SYS") file.text.replace(0, file.text.find_first_of("\r\n"), "COM0:");
    }
    return files;
  };
  return package;
}

const RecipeCase kRecipes[] = {
    {"ENiGMA with io stdio: line 43 always 07/07/90, the board converts",
     EnigmaPackage,
     "enigma",
     -1,
     {"OLD.ZIP", "MONTH.ZIP", "FORTNITE.ZIP", "WEEK.ZIP", "YESTERDY.ZIP"}},
    {"Mystic: the socket its standard input, line 17 the last call",
     MysticPackage,
     "mystic",
     20,
     {"FORTNITE.ZIP", "WEEK.ZIP", "YESTERDY.ZIP"}},
    {"Synchronet on standard I/O: line 43 the real new-files scan",
     SynchronetPackage,
     "synchronet",
     10,
     {"WEEK.ZIP", "YESTERDY.ZIP"}},
    // The same script: the door takes the socket DOOR32.SYS names. The
    // board converts nothing on a socket, and the script gives no /U, so
    // this caller's UTF-8 terminal loses the boxes (a caller with a code
    // page 437 terminal sees them).
    {"Synchronet on its socket I/O: the same script, the socket from DOOR32.SYS",
     SynchronetSocketPackage,
     "synchronet",
     10,
     {"WEEK.ZIP", "YESTERDY.ZIP"},
     false},
    {"ENiGMA with COM0: on line 1",
     OnTheBoardsKeyboard<EnigmaPackage>,
     "enigma",
     -1,
     {"OLD.ZIP", "MONTH.ZIP", "FORTNITE.ZIP", "WEEK.ZIP", "YESTERDY.ZIP"}},
    {"Mystic with COM0: on line 1",
     OnTheBoardsKeyboard<MysticPackage>,
     "mystic",
     20,
     {"FORTNITE.ZIP", "WEEK.ZIP", "YESTERDY.ZIP"}},
    {"Synchronet on standard I/O with COM0: on line 1",
     OnTheBoardsKeyboard<SynchronetPackage>,
     "synchronet",
     10,
     {"WEEK.ZIP", "YESTERDY.ZIP"}},
    {"WWIV 5 on its pty: lines 17 and 43 the last-on date",
     ForUtf8Callers<Wwiv5Package>,
     "wwiv",
     20,
     {"FORTNITE.ZIP", "WEEK.ZIP", "YESTERDY.ZIP"}},
    {"WWIV 5 with COM0: on line 1 and the last-on date already today",
     ForUtf8Callers<Wwiv5OnTheBoardsKeyboardLoggedOnToday>,
     "wwiv",
     0,
     {}},
    {"MaximusNG with xtern_door32: line 17 always 01/01/90, the socket in door32.sys",
     ForUtf8Callers<MaximusNgPackage>,
     "maximusng",
     -1,
     {"OLD.ZIP", "MONTH.ZIP", "FORTNITE.ZIP", "WEEK.ZIP", "YESTERDY.ZIP"},
     true,
     " 1 Jan 90"},
};

class BoardRecipeTest : public testing::TestWithParam<RecipeCase> {
 protected:
  void SetUp() override {
    if (const auto missing = BoardStandIn::Missing()) GTEST_SKIP() << *missing;
  }

  // One call of the standard caller on node 1, answered as a person would;
  // the caller's screen once the board has hung up.
  std::string Call(const std::string& tag) {
    BoardStandIn call(GetParam().package(RecipeWrapper(GetParam().directory)), board_.Node(1),
                      work_.path() / tag);
    EXPECT_TRUE(call.Dial());
    EXPECT_TRUE(call.StartDoor(Caller(), board_.environment()));
    const Answered answered =
        AnswerPrompts(call.pane(), [&](const std::string&) { return !call.DoorRunning(); });
    EXPECT_TRUE(answered.ended) << "the door did not end; the screen:\n" << answered.screen;
    EXPECT_TRUE(ExitedWith(call.WaitForDoor(), 0)) << answered.screen << "--- the board's log:\n"
                                                   << call.BoardLog();
    // The recipe's options leave the door nothing to complain of to the
    // sysop.
    EXPECT_EQ(call.BoardLog(), "");
    call.HangUp();
    const std::optional<std::string> screen = WaitForScreen(call.pane(), kConnectionClosed);
    EXPECT_TRUE(screen) << "the client did not see the end of the call:\n" << call.pane().Screen();
    return screen.value_or("");
  }

  testing::AssertionResult Lists(const std::string& screen, const std::string& from,
                                 const std::vector<std::string>& listed) {
    std::vector<std::string> pieces = {std::string(GetParam().package({}).name) + " stand-in",
                                       "Searching for new files since last Log-In (" + from + ").",
                                       TrimEnd(kDatePrompt)};
    if (GetParam().charactersShown) {
      // The area's title as a UTF-8 terminal must get it, boxes and all.
      pieces.insert(pieces.end(), {"\u2551 UPLOADS", "Caf\u00e9 uploads"});
    }
    for (const std::string& name : listed) pieces.push_back(name);
    pieces.push_back(FilesFound(static_cast<int>(listed.size())));
    pieces.push_back(kPressEnter);
    pieces.push_back(kConnectionClosed);
    testing::AssertionResult inOrder = InOrder(screen, pieces);
    if (!inOrder) return inOrder << "\n" << screen;
    // Every byte once: no echo of the door's console on the caller's line.
    if (Occurrences(screen, "Total files found") != 1) {
      return testing::AssertionFailure() << "the summary is not there once:\n" << screen;
    }
    for (const Upload& upload : kUploads) {
      const bool expected = std::ranges::find(listed, upload.name) != listed.end();
      if (!expected && screen.find(upload.name) != std::string::npos) {
        return testing::AssertionFailure() << upload.name << " listed, and is not new:\n" << screen;
      }
    }
    return testing::AssertionSuccess();
  }

  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    EXPECT_TRUE(ReadLog(board_.directory, lines));
    return TagsAndTexts(lines);
  }

  TempDir work_;
  StandInBoard board_{work_.path() / "bbs"};
};

TEST_P(BoardRecipeTest, TheCallerSeesTheNewFilesAndTheSecondCallOnlyWhatCameSinceTheFirst) {
  const RecipeCase& c = GetParam();
  ASSERT_TRUE(boardkit::WriteBoardFile(board_.list, AreaList(kUploads).Build()));

  const std::string first = Call("first");
  const std::string from =
      c.firstFromDaysAgo < 0 ? std::string(c.fixedDay) : Shown(c.firstFromDaysAgo);
  EXPECT_TRUE(Lists(first, from, c.firstListed));
  const std::string found = std::to_string(c.firstListed.size()) + " files found.";
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"+ TEMBREL John Doe: start.", "  TEMBREL John Doe: " + found,
                                      "- TEMBREL John Doe: Normal ending."}));
  EXPECT_NE(ReadFileBytes(board_.record).find(RecordDateDaysAgo(0) + " John Doe"),
            std::string::npos)
      << ReadFileBytes(board_.record);

  // An upload of today; the board writes the same dates as before.
  std::vector<Upload> uploads = kUploads;
  uploads.insert(uploads.begin(), {"TODAY.ZIP", 0});
  ASSERT_TRUE(boardkit::WriteBoardFile(board_.list, AreaList(uploads).Build()));

  const std::string second = Call("second");
  EXPECT_TRUE(Lists(second, Shown(0), {"TODAY.ZIP"}));
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 6U);
  EXPECT_EQ(log[4], "  TEMBREL John Doe: 1 files found.");
}

INSTANTIATE_TEST_SUITE_P(Packages, BoardRecipeTest, testing::ValuesIn(kRecipes),
                         [](const auto& p) { return test::CaseName(p.param.name); });

// The caller hangs up at "More": the door must end there at once, with the
// board's first hang-up signal, the pty's own hang-up or the socket's end,
// whichever the package gives, and before any later signal.
struct HangUpCase {
  const char* name;
  PackageMaker package;
  const char* directory;
  std::vector<int> signals;  // what the board sends before the door has gone
  // The door's options, after the list and the log.
  std::vector<std::string> options;
};

void PrintTo(const HangUpCase& c, std::ostream* out) {
  *out << c.name;
}

const HangUpCase kHangUps[] = {
    {"Synchronet SIGHUP first then SIGTERM after five seconds",
     SynchronetPackage,
     "synchronet",
     {SIGHUP},
     {"/D", "/Y", "/R"}},
    {"ENiGMA closes the pty", EnigmaPackage, "enigma", {}, {"/D", "/Y", "/R"}},
    {"Mystic the socket the door reads ends",
     MysticPackage,
     "mystic",
     {},
     {"/D", "/Y", "/R", "/U"}},
    {"WWIV 5 closes the pty", ForUtf8Callers<Wwiv5Package>, "wwiv", {}, {"/D", "/Y", "/R", "/U"}},
    {"MaximusNG the socket the door reads ends",
     ForUtf8Callers<MaximusNgPackage>,
     "maximusng",
     {},
     {"/D", "/Y", "/R", "/U"}},
};

class BoardRecipeHangUpTest : public testing::TestWithParam<HangUpCase> {};

TEST_P(BoardRecipeHangUpTest, ACallerWhoHangsUpAtMoreEndsTheDoorAtOnce) {
  if (const auto missing = BoardStandIn::Missing()) GTEST_SKIP() << *missing;
  const HangUpCase& c = GetParam();
  TempDir work;
  StandInBoard board(work.path() / "bbs");
  std::vector<Upload> uploads;
  for (int i = 1; i <= 40; ++i) uploads.push_back({"FILE" + std::to_string(i) + ".ZIP", 1});
  ASSERT_TRUE(boardkit::WriteBoardFile(board.list, AreaList(uploads).Build()));

  BoardStandIn call(c.package(RecipeWrapper(c.directory)), board.Node(1), work.path() / "call");
  ASSERT_TRUE(call.Dial());
  ASSERT_TRUE(call.StartDoor(Caller(), board.environment()));
  ASSERT_TRUE(WaitForScreen(call.pane(), TrimEnd(kDatePrompt))) << call.pane().Screen();
  ASSERT_TRUE(call.pane().SendKeys("Enter"));
  ASSERT_TRUE(WaitForScreen(call.pane(), TrimEnd(kMorePrompt))) << call.pane().Screen();
  ASSERT_TRUE(call.DoorWaitsForAKey());
  // The process the board started and signals is the door itself, the
  // list and the log its first two arguments, and only options after them.
  std::vector<std::string> door = {"tembrel", board.list.string(), board.log.string()};
  door.insert(door.end(), c.options.begin(), c.options.end());
  EXPECT_EQ(call.DoorCommandLine(), door);
  call.CallerHangsUp();

  EXPECT_TRUE(ExitedWith(call.WaitForDoor(), 8)) << call.BoardLog();
  std::vector<int> sent;
  for (const auto& s : call.SignalsSent()) sent.push_back(s.signal);
  EXPECT_EQ(sent, c.signals);
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadLog(board.directory, lines));
  EXPECT_EQ(TagsAndTexts(lines), std::vector<std::string>{"+ TEMBREL John Doe: start."});
  EXPECT_FALSE(std::filesystem::exists(board.record));
}

INSTANTIATE_TEST_SUITE_P(Packages, BoardRecipeHangUpTest, testing::ValuesIn(kHangUps),
                         [](const auto& p) { return test::CaseName(p.param.name); });

// The stand-in itself: a door that stays on after the caller has gone gets
// the package's signals one after the other, each only after the wait the
// package gives it, until it has gone.
TEST(BoardStandInTest, ADoorThatStaysOnGetsThePackagesSignalsInTheirOrder) {
  if (const auto missing = BoardStandIn::Missing()) GTEST_SKIP() << *missing;
  TempDir work;
  BoardPackage package = SynchronetPackage({});
  package.command = {"/bin/sh", "-c", "trap '' HUP TERM; echo ready; exec sleep 600"};
  for (HangUpSignal& step : package.hangUp) step.wait = std::chrono::milliseconds(300);
  BoardStandIn call(package, work.path() / "node1", work.path() / "call");
  ASSERT_TRUE(call.Dial());
  ASSERT_TRUE(call.StartDoor(Caller(), {}));
  ASSERT_TRUE(WaitForScreen(call.pane(), "ready")) << call.pane().Screen();
  call.CallerHangsUp();

  const std::optional<int> status = call.WaitForDoor();
  ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << StatusText(status);
  const auto sent = call.SignalsSent();
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(sent[0].signal, SIGHUP);
  EXPECT_EQ(sent[1].signal, SIGTERM);
  EXPECT_EQ(sent[2].signal, SIGKILL);
  EXPECT_GE(sent[1].after - sent[0].after, std::chrono::milliseconds(300));
  EXPECT_GE(sent[2].after - sent[1].after, std::chrono::milliseconds(300));
}

// WWIV runs the door on its own pty, which is the door's console: what the
// console does there, the caller gets.
class WwivRecipeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = BoardStandIn::Missing()) GTEST_SKIP() << *missing;
    ASSERT_TRUE(boardkit::WriteBoardFile(board_.list, AreaList(kUploads).Build()));
  }

  // One call through the entry `package` on a board whose environment is
  // `environment`; what the board sent the caller, and the caller's screen.
  struct Seen {
    std::string sent;
    std::string screen;
  };
  Seen Call(BoardPackage package, const Environment& environment) {
    BoardStandIn call(std::move(package), board_.Node(1), work_.path() / "call");
    EXPECT_TRUE(call.Dial());
    EXPECT_TRUE(call.StartDoor(Caller(), environment));
    const Answered answered =
        AnswerPrompts(call.pane(), [&](const std::string&) { return !call.DoorRunning(); });
    EXPECT_TRUE(answered.ended) << answered.screen;
    EXPECT_TRUE(ExitedWith(call.WaitForDoor(), 0)) << answered.screen;
    return {call.SentToCaller(), answered.screen};
  }

  TempDir work_;
  StandInBoard board_{work_.path() / "bbs"};
};

// A board of today runs under a UTF-8 locale; the entry without /U is for
// callers whose terminals show code page 437, and the console must not
// convert for them behind the sysop's back.
TEST_F(WwivRecipeTest, TheEntryForCodePage437TerminalsSendsCodePage437UnderAUtf8Locale) {
  Environment environment = board_.environment();
  for (auto& [name, value] : environment) {
    if (name == "LANG") value = "C.UTF-8";
  }

  const Seen seen = Call(Wwiv5Package(RecipeWrapper("wwiv")), environment);

  EXPECT_NE(seen.sent.find("\xBA UPLOADS"), std::string::npos) << Printable(seen.sent);
  EXPECT_NE(seen.sent.find("Caf\x82 uploads"), std::string::npos) << Printable(seen.sent);
  EXPECT_EQ(seen.sent.find("\xE2\x95\x91"), std::string::npos) << Printable(seen.sent);
}

// The stand-in gives the door's standard error the pty as well, as a
// board that spawns its door on a pty may: a line for the sysop must land
// in the file beside the log, not in the middle of the caller's listing.
TEST_F(WwivRecipeTest, TheDoorsLinesForTheSysopStayOffTheCallersScreen) {
  ASSERT_TRUE(std::ofstream(board_.record, std::ios::binary) << "a line the door cannot read\r\n");

  const Seen seen = Call(ForUtf8Callers<Wwiv5Package>(RecipeWrapper("wwiv")), board_.environment());

  EXPECT_EQ(seen.sent.find("cannot be read"), std::string::npos) << Printable(seen.sent);
  const std::string errors = ReadFileBytes(board_.directory / "tembrel.err");
  EXPECT_NE(errors.find("FILES.REC: line 1 cannot be read"), std::string::npos) << errors;
  EXPECT_NE(ReadFileBytes(board_.record).find(RecordDateDaysAgo(0) + " John Doe"),
            std::string::npos);
}

// The guide shows each recipe's door set-up and its wrapper's door line;
// a wrapper or set-up changed without the guide would send sysops astray.
TEST(BoardRecipeGuideTest, TheGuideShowsEachRecipesDoorCommandAndItsWrappersDoorLine) {
  auto trimmed = [](std::string line) {
    line.erase(0, line.find_first_not_of(' '));
    return line;
  };
  std::vector<std::string> guide;
  std::istringstream guideText(ReadFileBytes(kSourceDir / "docs" / "sysop-guide.md"));
  for (std::string line; std::getline(guideText, line);) guide.push_back(trimmed(line));
  auto shown = [&](const std::string& line) {
    return std::ranges::find(guide, line) != guide.end();
  };
  for (const char* package : {"enigma", "maximusng", "mystic", "wwiv", "synchronet"}) {
    SCOPED_TRACE(package);
    const std::filesystem::path directory = kSourceDir / "examples" / "boards" / package;
    std::optional<std::string> doorLine;
    std::istringstream wrapper(ReadFileBytes(directory / "tembrel-door.sh"));
    for (std::string line; std::getline(wrapper, line);) {
      if (line.find("exec tembrel ") != std::string::npos) doorLine = trimmed(line);
    }
    ASSERT_TRUE(doorLine) << "no exec tembrel line in the wrapper";
    EXPECT_TRUE(shown(*doorLine)) << *doorLine;

    std::optional<std::string> command;
    std::istringstream setUp(ReadFileBytes(directory / "door-config.txt"));
    for (std::string line; !command && std::getline(setUp, line);) {
      if (line.find("tembrel-door.sh") != std::string::npos) command = trimmed(line);
    }
    ASSERT_TRUE(command) << "door-config.txt names no tembrel-door.sh";
    EXPECT_TRUE(shown(*command)) << *command;
  }
}

// A board set up without the placeholder starts the wrapper with no
// directory: the door must not run on whatever drop files lie where the
// board happens to be.
TEST(BoardRecipeWrapperTest, AWrapperStartedWithoutItsDirectoryRunsNoDoor) {
  for (const char* package : {"enigma", "maximusng", "mystic", "wwiv", "synchronet"}) {
    SCOPED_TRACE(package);
    TempDir work;
    StandInBoard board(work.path() / "bbs");
    ASSERT_TRUE(boardkit::WriteBoardFile(board.list, AreaList(kUploads).Build()));
    const std::filesystem::path elsewhere = work.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    ASSERT_TRUE(std::ofstream(elsewhere / "DOOR.SYS", std::ios::binary)
                << boardkit::DoorSysText({.port = "COM0:", .lastCallDate = BoardDateDaysAgo(20)}));
    UniqueFd nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));

    Process wrapper(Launch{.program = RecipeWrapper(package).string(),
                           .directory = elsewhere,
                           .environment = board.environment(),
                           .descriptors = {{0, nothing.get()}, {1, nothing.get()}}});

    const std::optional<int> status = wrapper.Wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << StatusText(status);
    EXPECT_FALSE(std::filesystem::exists(board.log));
  }
}

}  // namespace
}  // namespace tembrel::process_test
