#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

// The sysop's test at the board's own keyboard: no caller, no carrier, the
// door runs on the local screen and keyboard. The sysop answers the date
// prompt at 10 s, the three "More" prompts at 20, 30 and 40 s and "Press
// Enter" at 50 s. A page takes the door a few seconds (every statement
// waits a step for the output to drain), so a second before each key the
// door is waiting for it, and just after each key it is writing.
constexpr auto kKeyEvery = 10s;

struct CarrierCase {
  const char* name;
  std::chrono::milliseconds at;
  int status;
  std::size_t logLines;
};

class CarrierAppears : public ::testing::TestWithParam<CarrierCase> {
 protected:
  void Script(FaultBoard& board) {
    board.Line().SetCarrier(false);
    board.m.keyboard.Type("01-04-91\r", kKeyEvery);
    for (int i = 0; i < kPages; ++i) board.m.keyboard.Type("y", kKeyEvery * (2 + i));
    board.m.keyboard.Type("\r", kKeyEvery * (2 + kPages));
  }
};

// The schedule means what the cases say: in the clean local run nothing is
// written to the local screen in the second before each key.
TEST_F(CarrierAppears, TheLocalRunWaitsForEveryKeyItIsGiven) {
  FaultBoard board;
  Script(board);
  const sim::RunResult r = board.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(board.NewLogLines(), kFullLog);
  for (int key = 1; key <= kPages + 2; ++key) {
    const sim::Nanos keyAt = kKeyEvery * key;
    for (const sim::FossilCall& call : board.m.fossil.CallsOf(sim::FossilFunction::kLocalWrite)) {
      EXPECT_FALSE(call.at > keyAt - 1s && call.at < keyAt) << "writing before key " << key;
    }
  }
}

// A carrier that was not there when the line was opened is a change of
// the carrier like a lost one, and ends the run with a lost carrier's
// status: the date's line read fails with 192, a "More" key read ends with the carrier
// exit code 8, a write with 192, and at "Press Enter" the failed read ends
// the wait and the next write fails with 192. The door never goes on for a
// new caller on the line as if it were the sysop it was serving.
TEST_P(CarrierAppears, ACarrierThatAppearsDuringALocalRunEndsItWith192OrAtAMoreWith8) {
  const CarrierCase& c = GetParam();
  FaultBoard board;
  Script(board);
  board.Line().SetCarrierAt(c.at, true);

  const sim::RunResult r = board.Run();

  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(board.NewLogLines(), FirstLines(c.logLines));
  // The character being sent when the carrier came may reach the line.
  EXPECT_LE(board.Line().Line().size(), 1u) << board.Line().LineText();
  board.ExpectWithinBound();
  board.ExpectBoardUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    AtEveryWait, CarrierAppears,
    ::testing::Values(CarrierCase{"AtTheDatePrompt", 9s, 192, 1},
                      CarrierCase{"WhileTheFirstPageIsWritten", 10050ms, 192, 1},
                      CarrierCase{"AtTheFirstMore", 19s, 8, 1},
                      CarrierCase{"WhileTheSecondPageIsWritten", 20050ms, 192, 1},
                      CarrierCase{"AtTheSecondMore", 29s, 8, 1},
                      CarrierCase{"WhileTheThirdPageIsWritten", 30050ms, 192, 1},
                      CarrierCase{"AtTheLastMore", 39s, 8, 1},
                      CarrierCase{"AtPressEnter", 49s, 192, 2},
                      CarrierCase{"AfterTheRun", 60s, 0, 3}),
    [](const ::testing::TestParamInfo<CarrierCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace tembrel::hardening
