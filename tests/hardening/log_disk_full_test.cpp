#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "door/activity_log.h"
#include "door/door.h"
#include "tests/hardening/fault_board.h"
#include "tests/support/file_text.h"

namespace tembrel::hardening {
namespace {

// The log's lines of a clean run, whole and with their stamps, in order:
// a faulted run writes the same lines at the same virtual times until the
// disk fills.
std::vector<std::string> CleanRunLines() {
  FaultBoard board;
  board.AnswerEveryPrompt();
  board.Run();
  return test::CrLfLines(board.m.files.Text(kLogName).substr(kEarlierLog.size()));
}

// The three lines a full run logs (44, 53 and 52 bytes with their line
// ends). The disk fills at the start of each, one byte in, in the middle,
// before its CR, between its CR and LF, and right after it.
std::vector<std::uint64_t> RoomLeft() {
  std::vector<std::uint64_t> room;
  std::uint64_t start = 0;
  for (const std::string& line : CleanRunLines()) {
    const std::uint64_t length = line.size() + 2;
    for (const std::uint64_t at :
         {std::uint64_t{0}, std::uint64_t{1}, length / 2, length - 2, length - 1}) {
      room.push_back(start + at);
    }
    start += length;
  }
  room.push_back(start);
  return room;
}

// A disk that fills while a log line is written used to keep the part that
// fitted: a torn line without its line end, onto which the board's next
// line was glued. The line is now taken back whole, the door reports the
// failure with its status, 101, at its next write to the caller (the
// normal end's line is the last thing the run does, so that run still
// ends with 0), and the board's own lines stay as they were.
TEST(LogOnAFullDisk, ALogLineTheDiskHasNoRoomForLeavesNoTornLine) {
  int runs = 0;
  for (const std::uint64_t room : RoomLeft()) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    FaultBoard board;
    board.AnswerEveryPrompt();
    board.m.files.DiskFullAfter(room);

    const sim::RunResult r = board.Run();
    ++runs;

    ASSERT_TRUE(r.exited);
    const std::vector<std::string> log = board.NewLogLines();
    ASSERT_TRUE(IsFullLogStart(log));
    EXPECT_EQ(r.status, log.size() >= 2 ? 0 : 101);
    board.ExpectBoardUntouched();
    board.ExpectWithinBound();
    if (HasFailure()) break;
  }
  RecordProperty("faulted_runs", runs);
}

// Room enough for every line from now on.
constexpr std::uint64_t kRoomAgain = std::uint64_t{1} << 40;

// The next node's door, once the disk has room again: its start line.
void NextDoorLogs(FaultBoard& board) {
  board.m.files.DiskFullAfter(kRoomAgain);
  dovian::Door door(board.m.Machine());
  dovian::WriteLog(door.runtime, door.errors, door.machine.timer, kLogName, "+",
                   "TEMBREL Jane Roe: start.", door.calendar);
  EXPECT_EQ(door.errors.Value(), 0);
}

// A disk that filled while the door wrote its line past the log's lock (a
// board that kept it) left the part that fitted without its line end, and
// the next door's line was glued to it ('+ 26 Dec  4:32:52 TEMB+ 26 Dec
// 4:33:06 TEMBREL Jane Roe: start.'). With the lock the part is taken back
// whole; without it, it stays, as a line of its own, and the next door's
// line begins on the line after it.
TEST(LogOnAFullDisk, TheNextDoorsLineIsNeverGluedToWhatAFullDiskLeft) {
  const std::vector<std::string> clean = CleanRunLines();
  ASSERT_EQ(clean.size(), kFullLog.size());
  static const std::regex kJane(
      R"(\+ \d\d [A-Z][a-z][a-z] [ \d]\d:\d\d:\d\d TEMBREL Jane Roe: start\.)");
  int runs = 0;
  for (const bool locked : {true, false}) {
    for (const std::uint64_t room : RoomLeft()) {
      SCOPED_TRACE(std::string(locked ? "locked" : "past the lock") + ", room for " +
                   std::to_string(room) + " bytes");
      FaultBoard board;
      board.AnswerEveryPrompt();
      if (!locked) board.m.files.HoldLockElsewhere(kLogName);
      board.m.files.DiskFullAfter(room);
      board.Run();
      NextDoorLogs(board);
      ++runs;

      const std::string log = board.m.files.Text(kLogName);
      ASSERT_TRUE(log.starts_with(kEarlierLog));
      const std::vector<std::string> lines = test::CrLfLines(log.substr(kEarlierLog.size()));
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(std::regex_match(lines.back(), kJane)) << lines.back();
      // Before it: the run's lines as far as they went, the last of them
      // perhaps only its start, which only a door past the lock leaves.
      ASSERT_LE(lines.size(), clean.size() + 1);
      for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const bool whole = lines[i] == clean[i];
        EXPECT_TRUE(whole || (!locked && i + 2 == lines.size() && !lines[i].empty() &&
                              clean[i].starts_with(lines[i])))
            << "line " << i << ": " << lines[i];
      }
      if (HasFailure()) break;
    }
  }
  RecordProperty("faulted_runs", runs);
}

struct UnsaidCase {
  const char* what;
  std::uint64_t room;  // for log growth
  int status;
  std::vector<std::string> errors;  // the lines on standard error
  bool driver = true;               // a FOSSIL driver answers on the port
  bool readOnlyLog = false;         // the log may not be written at all
};

// A log line the disk had no room for was not said anywhere: the run's
// status shows it only when a later write to the caller fails with it,
// and the normal end's line, the run's last, went missing without a word
// (status 0). Each such line is now said on standard error, and the status
// stays what the run gives.
TEST(LogOnAFullDisk, ALogLineThatIsNotWrittenIsSaidOnStandardErrorAndTheStatusStays) {
  const std::string unsaid = "tembrel: OPUS.LOG: line '";
  const UnsaidCase cases[] = {
      {"every line written", kRoomAgain, 0, {}},
      {"the start line", 0, 101, {unsaid + "+' not written: DOS error 101"}},
      {"the total, cut part way", 44 + 20, 101, {unsaid + " ' not written: DOS error 101"}},
      {"the normal end", 44 + 53, 0, {unsaid + "-' not written: DOS error 101"}},
      {"the normal end but its LF", 44 + 53 + 51, 0, {unsaid + "-' not written: DOS error 101"}},
      {"no driver, and a log that may not be written",
       kRoomAgain,
       6,
       {unsaid + "!' not written: DOS error 5"},
       false,
       true}};
  for (const UnsaidCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultBoard board;
    board.AnswerEveryPrompt();
    board.m.files.DiskFullAfter(c.room);
    board.Line().SetDriverPresent(c.driver);
    board.m.files.SetReadOnly(kLogName, c.readOnlyLog);

    const sim::RunResult r = board.Run();

    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(board.m.standardError.Lines(), c.errors);
  }
}

}  // namespace
}  // namespace tembrel::hardening
