#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

// The caller answers the first `answered` prompts (the date prompt, the
// three "More" prompts, "Press Enter"), then types `partial` at the next
// one and nothing more.
struct TimeOutCase {
  const char* name;
  int answered;
  const char* partial;
  int status;
  std::size_t logLines;
};

void AnswerUpTo(sim::SimPort& line, int answered, std::string_view partial) {
  std::vector<std::pair<std::string_view, std::string_view>> script{{kDatePrompt, "01-04-91\r"}};
  for (int i = 0; i < kPages; ++i) script.emplace_back(kMorePrompt, "y");
  script.emplace_back(kEnterPrompt, "\r");
  for (int i = 0; i < answered; ++i)
    line.When(script[static_cast<std::size_t>(i)].first,
              script[static_cast<std::size_t>(i)].second);
  if (!partial.empty()) line.When(script[static_cast<std::size_t>(answered)].first, partial);
}

class TimeOut : public ::testing::TestWithParam<TimeOutCase> {};

// A caller who stops answering is waited for one time-out, two minutes,
// and no longer: a line read then fails with 193, a key read at "More"
// ends with the carrier exit code 8, and the time-out's CR at "Press
// Enter" ends the wait, whose pending 193 ends the run at the next write.
TEST_P(TimeOut, ACallerWhoStopsAnsweringIsWaitedForOneTimeOutThenTheRunEndsWith193OrAtAMoreWith8) {
  const TimeOutCase& c = GetParam();
  FaultBoard board;
  AnswerUpTo(board.Line(), c.answered, c.partial);

  const sim::RunResult r = board.Run();

  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(board.NewLogLines(), FirstLines(c.logLines));
  EXPECT_GE(board.m.clock.Elapsed(), std::chrono::duration_cast<sim::Nanos>(kTimeout));
  board.ExpectWithinBound();
  board.ExpectBoardUntouched();
}

INSTANTIATE_TEST_SUITE_P(EveryRead, TimeOut,
                         ::testing::Values(TimeOutCase{"AtTheDatePrompt", 0, "", 193, 1},
                                           TimeOutCase{"HalfwayThroughTheDate", 0, "01-0", 193, 1},
                                           TimeOutCase{"AtTheFirstMore", 1, "", 8, 1},
                                           TimeOutCase{"AtTheSecondMore", 2, "", 8, 1},
                                           TimeOutCase{"AtTheLastMore", 3, "", 8, 1},
                                           TimeOutCase{"AtPressEnter", 4, "", 193, 2}),
                         [](const ::testing::TestParamInfo<TimeOutCase>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
}  // namespace tembrel::hardening
