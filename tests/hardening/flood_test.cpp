#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

using namespace std::chrono_literals;

// A caller who sends far more than the door asks for. The door takes what
// it needs at its prompts and nothing else, so a flood neither derails the
// run nor keeps it from its time-outs once the flood stops. (The real
// machine's bound on memory is shown by the process-level flood test.)

// The whole flood arrives while the listing goes out: every byte is an
// Enter, so each prompt takes one and goes on, and the rest is never read.
TEST(Flood, AFloodOfKeysDuringTheListingIsTakenOneKeyAtAPromptAndTheRestIsLeft) {
  FaultBoard board;
  board.Line().When(kDatePrompt, "\r");
  board.Line().When("Working...", std::string(1 << 20, '\r'));

  const sim::RunResult r = board.Run();

  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(board.NewLogLines(), kFullLog);
  EXPECT_GT(board.Line().CallerBytesLeft(), (1u << 20) - 16) << "the flood was read";
  board.ExpectWithinBound();
  board.ExpectBoardUntouched();
}

struct FloodCase {
  const char* name;
  int answered;  // prompts answered before the flood
  int status;
};

class FloodAtAPrompt : public ::testing::TestWithParam<FloodCase> {};

// Garbage at a prompt is read as it comes and refused, and once it stops
// the prompt's time-out runs as for a caller who never sent anything: the
// run ends one time-out after the last byte read, not before and no later.
TEST_P(FloodAtAPrompt, GarbageAtAPromptIsReadAndRefusedAndTheTimeOutStillEndsTheRun) {
  const FloodCase& c = GetParam();
  constexpr std::size_t kFlood = 3000;
  FaultBoard board;
  const std::string_view prompt = c.answered == 0 ? kDatePrompt : kMorePrompt;
  if (c.answered > 0) board.Line().When(kDatePrompt, "\r");
  board.Line().When(prompt, std::string(kFlood, 'x'));

  const sim::RunResult r = board.Run();

  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(board.NewLogLines(), FirstLines(1));
  EXPECT_EQ(board.Line().CallerBytesLeft(), 0u);
  const std::vector<sim::FossilCall> reads =
      board.m.fossil.CallsOf(sim::FossilFunction::kReceiveWait);
  ASSERT_FALSE(reads.empty());
  const sim::Nanos afterTheLast = board.m.clock.Elapsed() - reads.back().at;
  EXPECT_GE(afterTheLast, kTimeout);
  EXPECT_LT(afterTheLast, kTimeout + 1ms) << "the time-out, within the clock's millisecond";
  board.ExpectWithinBound();
  board.ExpectBoardUntouched();
}

INSTANTIATE_TEST_SUITE_P(Prompts, FloodAtAPrompt,
                         ::testing::Values(FloodCase{"AtTheDatePrompt", 0, 193},
                                           FloodCase{"AtTheFirstMore", 1, 8}),
                         [](const ::testing::TestParamInfo<FloodCase>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
}  // namespace tembrel::hardening
