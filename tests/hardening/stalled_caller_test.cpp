#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

using namespace std::chrono_literals;

// How long the line may take nothing of the door's output, whatever the
// time-out.
constexpr auto kStuckLimit = 300s;

// A caller who stays on line but stops reading: the driver's buffer fills,
// each byte then waits out its send time-out and is dropped, and once the
// line has taken nothing for 300 seconds the write fails with 195, whose
// report ends the run: within one stuck limit and one time-out, with the
// log's lines whole. (The report used to close the output by draining the
// stuck line once more, ten minutes in all.)
TEST(StalledCaller, ACallerWhoStopsReadingEndsTheRunWith195WithinOneStuckLimitAndOneTimeOut) {
  FaultBoard board;
  board.AnswerEveryPrompt();
  board.Line().SetOutputBuffer(4096, 1);
  board.Line().StopReading();

  const sim::RunResult r = board.Run();

  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 195);
  EXPECT_GE(board.m.clock.Elapsed(), std::chrono::duration_cast<sim::Nanos>(kStuckLimit));
  EXPECT_LE(board.m.clock.Elapsed(),
            std::chrono::duration_cast<sim::Nanos>(kStuckLimit + kTimeout));
  EXPECT_TRUE(board.m.console.OutputText().starts_with("Runtime error 195 at "))
      << board.m.console.OutputText();
  EXPECT_EQ(board.NewLogLines(), FirstLines(1));
  board.ExpectBoardUntouched();
}

}  // namespace
}  // namespace tembrel::hardening
