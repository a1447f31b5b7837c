#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/hardening/fault_board.h"
#include "tests/support/case_name.h"

namespace tembrel::hardening {
namespace {

// The bytes the door sends the caller over the whole clean run.
std::string CleanRunLine() {
  FaultBoard board;
  board.AnswerEveryPrompt();
  board.Run();
  return board.Line().LineText();
}

// Every k would be some 7000 runs, too slow for the suite under the
// sanitizers. The sample takes every byte where the door turns between
// sending and reading (the first screen up to the echoed date, and a
// stretch around each prompt and the end of the run) and a stride of
// bytes in between, which falls on every kind of statement of the listing.
std::vector<std::size_t> HangUpPoints() {
  static const std::vector<std::size_t> points = [] {
    const std::string line = CleanRunLine();
    std::vector<bool> chosen(line.size() + 2, false);
    const auto around = [&](std::size_t at, std::size_t before, std::size_t after) {
      for (std::size_t k = at > before ? at - before : 1; k <= at + after && k < chosen.size();
           ++k) {
        chosen[k] = true;
      }
    };
    for (const std::string_view prompt :
         {std::string_view(kDatePrompt), kMorePrompt, kEnterPrompt}) {
      for (std::size_t at = line.find(prompt); at != std::string::npos;
           at = line.find(prompt, at + 1)) {
        around(at + prompt.size(), 12, 12);
      }
    }
    around(0, 0, 80);
    around(line.size(), 40, 1);
    for (std::size_t k = 1; k < chosen.size(); k += 89) chosen[k] = true;
    std::vector<std::size_t> all;
    for (std::size_t k = 1; k < chosen.size(); ++k) {
      if (chosen[k]) all.push_back(k);
    }
    return all;
  }();
  return points;
}

std::size_t CleanRunLength() {
  static const std::size_t length = CleanRunLine().size();
  return length;
}

// The hang-up points are shared out among the slices so that they run in
// parallel: slice s takes points s, s + kSlices, ...
constexpr int kSlices = 8;

class HangUp : public ::testing::TestWithParam<int> {};

// Whatever byte the caller hangs up after, the door notices at its next
// step on the line and ends with 192 (the carrier lost during output, or
// during a line read), and only the lines already written are in the log.
TEST_P(HangUp, ACallerWhoHangsUpAfterAnyByteEndsTheRunWith192AndLeavesWholeLogLines) {
  const std::size_t length = CleanRunLength();
  int runs = 0;
  const std::vector<std::size_t>& points = HangUpPoints();
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < points.size(); i += kSlices) {
    const std::size_t k = points[i];
    SCOPED_TRACE("hang-up after byte " + std::to_string(k) + " of " + std::to_string(length));
    FaultBoard board;
    board.AnswerEveryPrompt();
    board.Line().DropCarrierAfterBytes(k);

    const sim::RunResult r = board.Run();
    ++runs;

    ASSERT_TRUE(r.exited);
    const std::vector<std::string> log = board.NewLogLines();
    ASSERT_TRUE(IsFullLogStart(log));
    if (k <= length) {
      EXPECT_EQ(r.status, 192);
      EXPECT_LE(board.Line().Line().size(), k) << "bytes went out after the hang-up";
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(log.size(), 3u);
    }
    board.ExpectBoardUntouched();
    board.ExpectWithinBound();
    if (HasFailure()) break;
  }
  RecordProperty("faulted_runs", runs);
}

INSTANTIATE_TEST_SUITE_P(EveryByte, HangUp, ::testing::Range(0, kSlices),
                         [](const auto& slice) { return "Slice" + std::to_string(slice.param); });

}  // namespace
}  // namespace tembrel::hardening
