#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

// The start of a line whose write failed part way: a door's or the
// board's, on a disk that filled while another program held the lock.
const std::string kPiece = "+ 26 Dec  4:32:52 TEMB";

struct LeftCase {
  const char* what;
  std::string left;    // the log as the board left it
  std::string keptAs;  // the same with the line end the door's first line gave it
};

// A log that ended in a line without its line end used to get the door's
// start line glued onto it ('+ 26 Dec  4:32:52 TEMB+ 01 Apr  9:05:12
// TEMBREL John Doe: start.'). The door's lines now begin on a line of
// their own, whatever the log ended in, and a board's log of LF-only lines
// gets no line end of the door's making.
TEST(LogLineStart, TheDoorsLinesBeginOnALineOfTheirOwnWhateverTheLogEndedIn) {
  const std::string lfOnly =
      "+ 31 Mar 23:58:01 OPUS Ann Smith: begin.\n- 31 Mar 23:59:30 OPUS Ann Smith: end.\n";
  const LeftCase cases[] = {
      {"whole lines", kEarlierLog, kEarlierLog},
      {"a line cut short", kEarlierLog + kPiece, kEarlierLog + kPiece + "\r\n"},
      {"a line cut short after its CR", kEarlierLog + kPiece + "\r", kEarlierLog + kPiece + "\r\n"},
      {"a line cut short, then a Ctrl-Z", kEarlierLog + kPiece + "\x1A",
       kEarlierLog + kPiece + "\r\n"},
      {"a board's LF-only lines", lfOnly, lfOnly}};
  for (const LeftCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultBoard board;
    board.StartWithLog(c.left, c.keptAs);
    board.AnswerEveryPrompt();

    const sim::RunResult r = board.Run();

    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(board.NewLogLines(), kFullLog);
    EXPECT_TRUE(board.m.standardError.Lines().empty());
  }
}

}  // namespace
}  // namespace tembrel::hardening
