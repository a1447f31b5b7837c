#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

// The three lines a full run logs take 44, 41 and 42 bytes with their line
// ends. The disk fills at the start of each, one byte in, in the middle,
// before its CR, between its CR and LF, and right after it.
std::vector<std::uint64_t> RoomLeft() {
  std::vector<std::uint64_t> room;
  std::uint64_t start = 0;
  for (const std::uint64_t length : {44u, 41u, 42u}) {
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
    const std::vector<std::string> full{kStartLine, kFoundLine, kNormalEndLine};
    ASSERT_LE(log.size(), full.size());
    EXPECT_EQ(log, std::vector<std::string>(
                       full.begin(), full.begin() + static_cast<std::ptrdiff_t>(log.size())));
    EXPECT_EQ(r.status, log.size() >= 2 ? 0 : 101);
    board.ExpectBoardUntouched();
    board.ExpectWithinBound();
    if (HasFailure()) break;
  }
  RecordProperty("faulted_runs", runs);
}

}  // namespace
}  // namespace tembrel::hardening
