#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

using namespace std::chrono_literals;

// How long one write waits for the line to drain, whatever the time-out.
constexpr auto kDrainLimit = 300s;

// A caller who stays on line but stops reading: the write that finds the
// line stuck waits one drain limit and fails with 195, whose report ends
// the run. The report used to close the output by draining the stuck line
// once more, ten minutes in all; now the run ends within one drain limit
// and one time-out, and the log keeps its lines whole.
TEST(StalledCaller, ACallerWhoStopsReadingEndsTheRunWith195WithinOneDrainAndOneTimeOut) {
  FaultBoard board;
  board.AnswerEveryPrompt();
  board.Line().StopReading();

  const sim::RunResult r = board.Run();

  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 195);
  EXPECT_GE(board.m.clock.Elapsed(), std::chrono::duration_cast<sim::Nanos>(kDrainLimit));
  EXPECT_LE(board.m.clock.Elapsed(),
            std::chrono::duration_cast<sim::Nanos>(kDrainLimit + kTimeout));
  EXPECT_TRUE(board.m.console.OutputText().starts_with("Runtime error 195 at "))
      << board.m.console.OutputText();
  EXPECT_EQ(board.NewLogLines(), FirstLines(1));
  board.ExpectBoardUntouched();
}

}  // namespace
}  // namespace tembrel::hardening
