#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

// Every faulted run is measured against this one; if it changes, the
// fault points of the other tests no longer mean what they say.
TEST(CleanRun, TheBoardsFullRunPagesThreeTimesAndEndsNormally) {
  FaultBoard board;
  board.AnswerEveryPrompt();

  const sim::RunResult r = board.Run();

  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(board.Line().RepliesLeft(), 0u);
  EXPECT_EQ(board.NewLogLines(),
            (std::vector<std::string>{kStartLine, kFoundLine, kNormalEndLine}));
  board.ExpectBoardUntouched();
  board.ExpectWithinBound();
}

}  // namespace
}  // namespace tembrel::hardening
