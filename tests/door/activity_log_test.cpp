#include "door/activity_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/platform/files.h"
#include "tests/sim/sim_clock.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_files.h"
#include "tests/sim/sim_process.h"
#include "tests/sim/sim_timer.h"

namespace {

using dovian::platform::LocalTime;
using sim::FileOp;

constexpr char kLog[] = "C:\\OPUS\\OPUS.LOG";

// A machine with just what the log needs: a clock and a disk.
struct LogMachine {
  LogMachine() { files.AddDirectory("C:\\OPUS"); }

  void Log(std::string_view tag, std::string_view text, std::string_view name = kLog) {
    dovian::WriteLog(runtime, errors, timer, name, tag, text, calendar);
  }

  sim::SimClock clock;
  sim::SimTimer timer{clock};
  sim::SimFileSystem files;
  sim::SimConsole console;
  sim::SimProcess process;
  dovian::runtime::TextRuntime runtime{files, console, process};
  dovian::ErrorStatus errors{runtime};
  dovian::Calendar calendar;
};

class ActivityLogTest : public ::testing::Test, protected LogMachine {};

struct LineCase {
  const char* what;
  LocalTime now;
  std::string tag;
  std::string text;
  std::string line;  // without its CR LF
};

TEST(WriteLogTest, WritesTheTaggedTimeStampedLineToANewLog) {
  const std::string k70 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*";
  const LineCase cases[] = {
      {"start in 1991",
       {1991, 4, 5, 9, 3, 7},
       "+",
       "TEMBREL John Doe: start.",
       "+ 05 Apr  9:03:07 TEMBREL John Doe: start."},
      {"start in 2001",
       {2001, 4, 5, 9, 3, 7},
       "+",
       "TEMBREL John Doe: start.",
       "+ 05 Apr   9:03:07 TEMBREL John Doe: start."},
      {"empty tag", {1991, 4, 5, 9, 3, 7}, "", "text", "  05 Apr  9:03:07 text"},
      {"only the tag's first character", {1991, 4, 5, 9, 3, 7}, "!!", "x", "! 05 Apr  9:03:07 x"},
      {"two-digit hour", {1991, 11, 25, 14, 30, 0}, "-", "end", "- 25 Nov 14:30:00 end"},
      {"cut at 80 in 1991",
       {1991, 4, 5, 9, 3, 7},
       " ",
       k70,
       "  05 Apr  9:03:07 " + k70.substr(0, 62)},
      {"cut at 80 in 2001",
       {2001, 4, 5, 9, 3, 7},
       " ",
       k70,
       "  05 Apr   9:03:07 " + k70.substr(0, 61)},
      {"longer than a text holds",
       {1991, 4, 5, 9, 3, 7},
       std::string(60, '*'),
       std::string(300, 'x'),
       "* 05 Apr  9:03:07 " + std::string(62, 'x')}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogMachine m;
    m.clock.SetStart(c.now);
    m.Log(c.tag, c.text);
    EXPECT_EQ(m.errors.Value(), 0);
    EXPECT_EQ(m.files.Text(kLog), c.line + "\r\n");
    EXPECT_EQ(m.files.OpenFiles(), 0);
  }
}

TEST_F(ActivityLogTest, AppendsLinesInCallOrderEachWithItsOwnTime) {
  files.PutFile(kLog, "old line\r\n");
  clock.SetStart({1991, 4, 5, 9, 3, 7});
  Log("+", "first");
  timer.SleepMillis(65'000);
  Log("-", "second");
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(files.Text(kLog),
            "old line\r\n+ 05 Apr  9:03:07 first\r\n- 05 Apr  9:04:12 second\r\n");
}

struct CtrlZCase {
  const char* what;
  std::string before;
  std::string after;  // the file before the new line (with the line end it was given)
};

TEST(WriteLogTest, AnEndOfFileMarkNearTheEndGivesWayToTheNewLine) {
  const std::string k200(200, 'a');
  const CtrlZCase cases[] = {
      {"last byte", "line\r\n\x1A", "line\r\n"},
      {"first of two", "line\r\n\x1A junk \x1A", "line\r\n"},
      {"exactly 128 from the end", k200 + "\x1A" + std::string(127, 'b'), k200 + "\r\n"},
      {"129 from the end stays", k200 + "\x1A" + std::string(128, 'b'),
       k200 + "\x1A" + std::string(128, 'b') + "\r\n"},
      {"no mark", "line\r\n", "line\r\n"}};
  for (const CtrlZCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogMachine m;
    m.clock.SetStart({1991, 4, 5, 9, 3, 7});
    m.files.PutFile(kLog, c.before);
    m.Log("+", "new");
    EXPECT_EQ(m.errors.Value(), 0);
    EXPECT_EQ(m.files.Text(kLog), c.after + "+ 05 Apr  9:03:07 new\r\n");
  }
}

struct LockCase {
  const char* what;
  bool locked;         // the writers' lock came
  std::string before;  // the log before the line
  std::size_t failAt;  // the write fails after this many bytes; 0: it works
  std::string after;   // the log after the line, "<line>" the whole new line
  std::uint16_t error;
};

// Without the writers' lock (a board or a hung door holding it) the door
// only ever adds to the log: a cut there could take away a line another
// door has just added. So a Ctrl-Z stays, and a write that fails part way
// is ended as a line of its own instead of taken back.
TEST(WriteLogTest, OnlyTheHolderOfTheLockCutsTheLog) {
  const std::string line = "+ 05 Apr  9:03:07 new\r\n";
  const LockCase cases[] = {
      {"Ctrl-Z, locked: cut", true, "old\r\n\x1A", 0, "old\r\n<line>", 0},
      {"Ctrl-Z, not locked: stays, the line after it", false, "old\r\n\x1A", 0,
       "old\r\n\x1A\r\n<line>", 0},
      {"failed part way, locked: taken back", true, "old\r\n", 10, "old\r\n",
       dovian::platform::kDiskWriteError},
      {"failed part way, not locked: ended", false, "old\r\n", 10,
       "old\r\n" + line.substr(0, 10) + "\r\n", dovian::platform::kDiskWriteError},
      {"failed after its CR, not locked: only LF added", false, "old\r\n", line.size() - 1,
       "old\r\n<line>", dovian::platform::kDiskWriteError},
      {"not locked, works: the line as ever", false, "old\r\n", 0, "old\r\n<line>", 0}};
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogMachine m;
    m.clock.SetStart({1991, 4, 5, 9, 3, 7});
    m.files.PutFile(kLog, c.before);
    if (!c.locked) m.files.HoldLockElsewhere(kLog);
    if (c.failAt > 0) m.files.FailNextWritePartWay(kLog, c.failAt);
    m.Log("+", "new");
    std::string after = c.after;
    if (const auto at = after.find("<line>"); at != std::string::npos) after.replace(at, 6, line);
    EXPECT_EQ(m.files.Text(kLog), after);
    EXPECT_EQ(m.errors.Value(), c.error);
    EXPECT_EQ(m.files.OpenFiles(), 0);
  }
}

struct LineStartCase {
  const char* what;
  bool locked;         // the writers' lock came
  std::string before;  // the log before the line
  std::string after;   // the log after it, "<line>" the whole new line
};

// A log whose last line was left without its line end (a write of the
// board's or of another door's that failed part way on a full disk, past
// the lock or without one) used to get the door's line glued onto it, and
// whoever read the log saw one line of two. The door's line now begins on
// a line of its own; a board's log of LF-only lines gets no line end of
// the door's making.
TEST(WriteLogTest, TheDoorsLineNeverGluesOntoALineLeftWithoutItsLineEnd) {
  const std::string piece = "+ 26 Dec  4:32:52 TEMB";
  const LineStartCase cases[] = {
      {"a whole line", true, "old\r\n", "old\r\n<line>"},
      {"an empty log", true, "", "<line>"},
      {"a board's LF-only line", true, "old\n", "old\n<line>"},
      {"a board's LF-only line, not locked", false, "old\n", "old\n<line>"},
      {"a piece without its line end", true, piece, piece + "\r\n<line>"},
      {"a piece without its line end, not locked", false, piece, piece + "\r\n<line>"},
      {"a piece whose LF is missing gets only that", false, piece + "\r", piece + "\r\n<line>"},
      {"a piece the cut Ctrl-Z came after", true, piece + "\x1A", piece + "\r\n<line>"},
      {"a whole line the cut Ctrl-Z came after", true, "old\r\n\x1A", "old\r\n<line>"}};
  const std::string line = "+ 05 Apr  9:03:07 new\r\n";
  for (const LineStartCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogMachine m;
    m.clock.SetStart({1991, 4, 5, 9, 3, 7});
    m.files.PutFile(kLog, c.before);
    if (!c.locked) m.files.HoldLockElsewhere(kLog);
    m.Log("+", "new");
    std::string after = c.after;
    after.replace(after.find("<line>"), 6, line);
    EXPECT_EQ(m.files.Text(kLog), after);
    EXPECT_EQ(m.errors.Value(), 0);
  }
}

struct LookCase {
  const char* what;
  bool locked;
  FileOp op;
  int nth;  // which call of `op` on the log: the holder of the lock looks for a Ctrl-Z first
  std::uint16_t error;
};

// The look at the log's last byte is a step of writing the line: when it
// fails nothing is written, and its error is the line's.
TEST(WriteLogTest, ALookAtTheLogsEndThatFailsWritesNothingAndLeavesItsError) {
  using dovian::platform::kAccessDenied;
  using dovian::platform::kReadPastEnd;
  const LookCase cases[] = {{"size, locked", true, FileOp::kSize, 2, kAccessDenied},
                            {"seek, locked", true, FileOp::kSeek, 2, kReadPastEnd},
                            {"read, locked", true, FileOp::kRead, 2, kReadPastEnd},
                            {"size, not locked", false, FileOp::kSize, 1, kAccessDenied},
                            {"read, not locked", false, FileOp::kRead, 1, kReadPastEnd}};
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogMachine m;
    m.files.PutFile(kLog, "old");
    if (!c.locked) m.files.HoldLockElsewhere(kLog);
    m.files.FailNth(c.op, kLog, c.nth, c.error);
    m.Log("+", "new");
    EXPECT_EQ(m.files.Text(kLog), "old");
    EXPECT_EQ(m.errors.Value(), c.error);
    EXPECT_EQ(m.files.OpenFiles(), 0);
  }
}

TEST_F(ActivityLogTest, ALogInAMissingDirectoryWritesNothingAndLeavesTheError) {
  Log("+", "start", "C:\\NOWHERE\\OPUS.LOG");
  EXPECT_EQ(errors.Value(), dovian::platform::kPathNotFound);
  EXPECT_EQ(files.CountCalls(FileOp::kCreateNew), 0);
  EXPECT_FALSE(files.Exists("C:\\NOWHERE\\OPUS.LOG"));
  EXPECT_EQ(files.OpenFiles(), 0);
  EXPECT_EQ(console.OutputText(), "");
}

TEST_F(ActivityLogTest, ALogThatCannotBeOpenedForWritingIsLeftAlone) {
  files.PutFile(kLog, "old\r\n");
  files.SetReadOnly(kLog);
  Log("+", "start");
  EXPECT_EQ(errors.Value(), dovian::platform::kAccessDenied);
  EXPECT_EQ(files.Text(kLog), "old\r\n");
}

TEST_F(ActivityLogTest, AMissingLogThatCannotBeCreatedLeavesTheCreateError) {
  files.FailNth(FileOp::kCreateNew, kLog, 1, dovian::platform::kTooManyOpenFiles);
  Log("+", "start");
  EXPECT_EQ(errors.Value(), dovian::platform::kTooManyOpenFiles);
  EXPECT_FALSE(files.Exists(kLog));
}

// Two doors of one board that both find the shared log missing: the other
// one makes it in the moment between this door's look and its own create.
// The other door's line stays, and this door's line goes after it.
TEST_F(ActivityLogTest, ALogAnotherDoorMadeInTheMomentBetweenKeepsItsLineAndGetsThisOneAfterIt) {
  clock.SetStart({1991, 4, 5, 9, 3, 7});
  files.CreatedElsewhereBeforeCreateNew(kLog, "+ 05 Apr  9:03:06 OTHER: start.\r\n");
  Log("+", "TEMBREL John Doe: start.");
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_EQ(files.Text(kLog),
            "+ 05 Apr  9:03:06 OTHER: start.\r\n+ 05 Apr  9:03:07 TEMBREL John Doe: start.\r\n");
  EXPECT_EQ(files.CountCalls(FileOp::kCreateNew, kLog), 1);
  EXPECT_EQ(files.OpenFiles(), 0);
}

TEST_F(ActivityLogTest, AFailingWriteStillClosesTheLog) {
  files.PutFile(kLog, "old\r\n");
  files.FailNth(FileOp::kWrite, kLog, 1, dovian::platform::kDiskWriteError);
  Log("+", "start");
  EXPECT_EQ(errors.Value(), dovian::platform::kDiskWriteError);
  EXPECT_EQ(files.CountCalls(FileOp::kClose, kLog), 1);
  EXPECT_EQ(files.OpenFiles(), 0);
  EXPECT_EQ(files.Text(kLog), "old\r\n");
}

TEST_F(ActivityLogTest, AFailingCloseIsReported) {
  files.FailNth(FileOp::kClose, kLog, 1, dovian::platform::kDiskWriteError);
  Log("+", "start");
  EXPECT_EQ(errors.Value(), dovian::platform::kDiskWriteError);
  EXPECT_EQ(files.OpenFiles(), 0);
}

TEST_F(ActivityLogTest, AnEarlierErrorIsClearedByAWrittenLine) {
  errors.Set(dovian::ErrInputTimeout);
  Log("+", "start");
  EXPECT_EQ(errors.Value(), 0);
  EXPECT_TRUE(files.Exists(kLog));
}

}  // namespace
