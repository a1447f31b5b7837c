// A board of today, end to end: a file area with its FILES.BBS, the list
// made by the built make-list, DOOR.SYS in the node's directory, and the
// built door started with /D /Y on the caller's telnet socket
// (FOSSIL=0=telnet:3), on the machine's own clock.

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tools/boardkit/door_sys.h"

namespace tembrel::process_test {
namespace {

const std::string kMakeListBinary = TEMBREL_MAKE_LIST;

// The local date `days` days from now.
std::tm LocalDay(int days) {
  const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}

// `format` (strftime) of that date.
std::string Formatted(const std::tm& day, const char* format) {
  char text[32];
  std::strftime(text, sizeof text, format, &day);
  return text;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

// Sets the file's last change to noon of `day`.
bool Touch(const std::filesystem::path& path, std::tm day) {
  day.tm_hour = 12;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  const std::time_t when = std::mktime(&day);
  const utimbuf times{when, when};
  return ::utime(path.c_str(), &times) == 0;
}

TEST(DoorSysTelnetTest, ABoardOfTodayRunsTheDoorOnAListMadeByMakeList) {
  TempDir board;
  const std::filesystem::path uploads = board.path() / "files" / "uploads";
  std::filesystem::create_directories(uploads);
  // The caller last called ten days ago; one file came after, one long
  // before.
  const std::tm lastCall = LocalDay(-10);
  ASSERT_TRUE(WriteText(uploads / "NEWGAME.ZIP", std::string(4000, 'n')));
  ASSERT_TRUE(WriteText(uploads / "OLDTOOL.ZIP", std::string(2000, 'o')));
  ASSERT_TRUE(Touch(uploads / "NEWGAME.ZIP", LocalDay(-1)));
  ASSERT_TRUE(Touch(uploads / "OLDTOOL.ZIP", LocalDay(-400)));
  ASSERT_TRUE(WriteText(uploads / "FILES.BBS",
                        "NEWGAME.ZIP  A new game, uploaded yesterday\r\n"
                        "OLDTOOL.ZIP  An old tool\r\n"));
  ASSERT_TRUE(WriteText(board.path() / "AREAS", "Uploads | files/uploads\n"));

  Process makeList(Launch{kMakeListBinary, {"AREAS", "FILES.LST"}, board.path()});
  ASSERT_TRUE(ExitedWith(makeList.Wait(), 0));

  ASSERT_TRUE(WriteText(board.path() / "DOOR.SYS",
                        boardkit::DoorSysText({.port = "COM1:",
                                               .name = "Jane Roe",
                                               .lastCallDate = Formatted(lastCall, "%m/%d/%y"),
                                               .graphics = "GR"})));

  DoorOptions options;
  options.arguments = {"FILES.LST", "TEMBREL.LOG", "/D", "/Y"};
  options.fossil = "0=telnet:3";
  options.callerOnDescriptor3 = true;
  DoorRun door(board.path(), options);
  ASSERT_TRUE(door.started());
  ASSERT_TRUE(door.caller().WaitFor(kDatePrompt)) << door.Transcript();
  ASSERT_TRUE(door.caller().Send("\r\n"));
  ASSERT_TRUE(door.caller().WaitFor(kPressEnter)) << door.Transcript();
  ASSERT_TRUE(door.caller().Send("\r\n"));
  EXPECT_TRUE(ExitedWith(door.Wait(), 0)) << door.Transcript();

  const std::string line = door.caller().Received();
  // 'dd Mon yy' of the last call, the year in two digits under /Y.
  std::string shown = Formatted(lastCall, "%d %b %y");
  if (shown[0] == '0') shown[0] = ' ';
  EXPECT_TRUE(InOrder(line, {"last Log-In ", "(" + shown + ").", "NEWGAME.ZIP",
                             "A new game, uploaded yesterday", "End list."}))
      << Printable(line);
  EXPECT_EQ(line.find("OLDTOOL.ZIP"), std::string::npos) << Printable(line);
  // The caller's ANSI from the graphics line.
  EXPECT_NE(line.find(kEsc), std::string::npos);

  std::vector<std::string> log;
  ASSERT_TRUE(ReadLog(board.path(), log));
  EXPECT_EQ(TagsAndTexts(log), (std::vector<std::string>{"+ TEMBREL Jane Roe: start.",
                                                         "  TEMBREL Jane Roe: 1 files found.",
                                                         "- TEMBREL Jane Roe: Normal ending."}));
}

}  // namespace
}  // namespace tembrel::process_test
