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
// Enter" at 50 s, so a second before each key the door is waiting for it.
// A carrier that comes while a page is being written is scripted at a
// byte of the page on the local screen instead: the page takes no time.
constexpr auto kKeyEvery = 10s;

// An entry in the middle of each of the three pages.
constexpr std::string_view kOnPage[] = {"NEW5.ZIP", "NEW25.ZIP", "NEW45.ZIP"};

struct CarrierCase {
  const char* name;
  std::chrono::milliseconds at;  // when the carrier comes, unless `shown` is set
  int status;
  std::size_t logLines;
  std::string_view shown = {};  // the carrier comes once this is on the screen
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
// written to the local screen in the second before each key, and each
// page's chosen entry lies between the key that asked for the page and
// the page's "More".
TEST_F(CarrierAppears, TheLocalRunWaitsForEveryKeyItIsGiven) {
  FaultBoard board;
  Script(board);
  const sim::RunResult r = board.Run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(board.NewLogLines(), kFullLog);
  const std::string screen = board.Line().LocalScreenText();
  std::size_t pageStart = screen.find(kDatePrompt);
  for (const std::string_view entry : kOnPage) {
    const std::size_t at = screen.find(entry, pageStart);
    const std::size_t more = screen.find(kMorePrompt, pageStart);
    EXPECT_LT(at, more) << entry << " is not on its page";
    pageStart = more + kMorePrompt.size();
  }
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
  if (c.shown.empty()) {
    board.Line().SetCarrierAt(c.at, true);
  } else {
    board.Line().SetCarrierWhenShown(c.shown, true);
  }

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
                      CarrierCase{"WhileTheFirstPageIsWritten", 0ms, 192, 1, kOnPage[0]},
                      CarrierCase{"AtTheFirstMore", 19s, 8, 1},
                      CarrierCase{"WhileTheSecondPageIsWritten", 0ms, 192, 1, kOnPage[1]},
                      CarrierCase{"AtTheSecondMore", 29s, 8, 1},
                      CarrierCase{"WhileTheThirdPageIsWritten", 0ms, 192, 1, kOnPage[2]},
                      CarrierCase{"AtTheLastMore", 39s, 8, 1},
                      CarrierCase{"AtPressEnter", 49s, 192, 2},
                      CarrierCase{"AfterTheRun", 60s, 0, 3}),
    [](const ::testing::TestParamInfo<CarrierCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace tembrel::hardening
