/*
 * Checks the paging of the listing, the answers at the More prompt and the way a run ends after
 * the summary. Helpers build the expected screen text from the same entries that go into the
 * listing, and the tests compare the complete output, so a prompt one line early or late fails.
 * Keys are scripted by the text that triggers them, and a test without a script or with a hang-up
 * shows how a wait ends. The last test skips the whole run and calls the counting and closing
 * steps on a prepared state.
 */
#include "lister/pager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lister/lister_state.h"
#include "tests/lister/whole_run.h"

namespace tembrel::test {
namespace {

// A negative count must be caught before it becomes a string length, where -3 would turn into a
// huge unsigned number.
TEST(RepeatCharTest, GivesNCopiesAndNothingForZeroOrLess) {
  EXPECT_EQ(RepeatChar(' ', 46), std::string(46, ' '));
  EXPECT_EQ(RepeatChar('x', 1), "x");
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', -3), "");
}

// Everything up to the end of the block's title, for the standard caller.
std::string Opening() {
  // The bare line end after the date prompt is the echo of Enter alone, which keeps the last call
  // of 1 April as the limit.
  return kBanner + Announcement(" 1 Apr 91") + kDatePrompt + "\r\n" + Confirmation(" 1 Apr 91") +
         BlockTitle("Utilities");
}

// All `entries` as shown, with the prompt the caller answered to go on
// after each entry numbered in `prompts`.
std::string Listing(const std::vector<std::string>& entries, const std::vector<int>& prompts) {
  std::string shown;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    shown += EntryLine(entries[i]);
    // Prompts are numbered by entries shown, starting at 1, while the index starts at 0. The same
    // number appears in the prompt itself.
    const int number = static_cast<int>(i) + 1;
    if (std::find(prompts.begin(), prompts.end(), number) != prompts.end()) {
      // The prompt comes between the entry and its working text and is erased once answered, so
      // this order has to match the program's output byte for byte.
      shown += MorePrompt(number) + kErase;
    }
    shown += kWorking;
  }
  return shown;
}

// The first `count` entries shown, then the prompt after the last of them.
std::string UpToPrompt(const std::vector<std::string>& entries, int count) {
  std::string shown;
  // The last entry is added apart, because the prompt follows it before the working text is
  // written. The count must be at least 1, as the index count - 1 is used without a check.
  for (int i = 0; i < count - 1; ++i) shown += Shown(entries[static_cast<std::size_t>(i)]);
  return shown + EntryLine(entries[static_cast<std::size_t>(count - 1)]) + MorePrompt(count);
}

using PagerRunTest = WholeRunTest;

// Three block lines and 18 entries make 21 counted lines, one short of the prompt. No key is
// scripted for More, so an early prompt would time out and fail the test.
TEST_F(PagerRunTest, EighteenEntriesFitOnTheFirstPage) {
  const std::vector<std::string> entries = PutEntries(18);
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 0);
  EXPECT_EQ(LineText(), Opening() + Listing(entries, {}) + kBlockEnd + Summary(18));
}

// The block's three lines and 19 entries make the 22 counted lines of the
// first page.
TEST_F(PagerRunTest, TheFirstPromptFollowsTheTwentySecondCountedLine) {
  const std::vector<std::string> entries = PutEntries(22);
  Line().When("More [Y/n] : ", "Y");
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 0);
  EXPECT_EQ(LineText(), Opening() + Listing(entries, {19}) + kBlockEnd + Summary(22));
}

// The first prompt comes after entry 19 and the second 23 entries later, after entry 42. The 43rd
// entry proves that the listing goes on past the second one.
TEST_F(PagerRunTest, LaterPagesHoldTwentyThreeLines) {
  const std::vector<std::string> entries = PutEntries(43);
  Line().When("More [Y/n] : ", "Y");
  Line().When("More [Y/n] : ", "Y");
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 0);
  EXPECT_EQ(LineText(), Opening() + Listing(entries, {19, 42}) + kBlockEnd + Summary(43));
}

struct GoOnCase {
  const char* what;
  const char* keys;
};

class GoOnTest : public PagerRunTest, public testing::WithParamInterface<GoOnCase> {};

// Entry 20 lies just behind the prompt, so its appearance shows that the key was taken as a yes.
TEST_P(GoOnTest, TheListingGoesOn) {
  const std::vector<std::string> entries = PutEntries(20);
  Line().When("More [Y/n] : ", GetParam().keys);
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 0);
  // Other keys are read and passed over without a byte written.
  EXPECT_EQ(LineText(), Opening() + Listing(entries, {19}) + kBlockEnd + Summary(20));
  EXPECT_EQ(Log().back(), "- TEMBREL John Doe: Normal ending.");
}

// Enter counts as yes, the capital letter in the prompt. In the last case x, blank and Escape are
// passed over until Y decides.
INSTANTIATE_TEST_SUITE_P(Keys, GoOnTest,
                         testing::Values(GoOnCase{"UpperY", "Y"}, GoOnCase{"LowerY", "y"},
                                         GoOnCase{"Enter", "\r"},
                                         GoOnCase{"OtherKeysThenY",
                                                  "x \x1B"
                                                  "Y"}),
                         [](const testing::TestParamInfo<GoOnCase>& p) {
                           return std::string(p.param.what);
                         });

class StopTest : public PagerRunTest, public testing::WithParamInterface<GoOnCase> {};

// On a no the prompt stays on the screen without being erased, and the block's end is left out.
// The summary counts the 19 entries shown so far, and the log records an incomplete search.
TEST_P(StopTest, TheListingStopsWithTheSummaryAndStatusTwo) {
  const std::vector<std::string> entries = PutEntries(20);
  Line().When("More [Y/n] : ", GetParam().keys);
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 2);
  EXPECT_EQ(LineText(), Opening() + UpToPrompt(entries, 19) + Summary(19));
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 19 files found.",
                                             "+ TEMBREL John Doe: Incomplete search. Ending"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, StopTest,
                         testing::Values(GoOnCase{"UpperN", "N"}, GoOnCase{"LowerN", "n"},
                                         GoOnCase{"OtherKeyThenN", "qn"}),
                         [](const testing::TestParamInfo<GoOnCase>& p) {
                           return std::string(p.param.what);
                         });

// The wait lasts at least 120 seconds and then ends the run with status 8. Neither the summary nor
// a count in the log follows, so the prompt is the last text sent.
TEST_F(PagerRunTest, NoKeyAtTheMorePromptEndsTheRunWithTheCarrierExitCode) {
  PutEntries(20);
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 8);
  EXPECT_TRUE(LineText().ends_with(MorePrompt(19)));
  EXPECT_GE(m.clock.Elapsed(), 120s);
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

TEST_F(PagerRunTest, AHangUpAtTheMorePromptEndsTheRunWithTheCarrierExitCode) {
  PutEntries(20);
  Line().HangUpWhen(MorePrompt(19), 1s);
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 8);
  EXPECT_TRUE(LineText().ends_with(MorePrompt(19)));
  // The last transmit call marks the end of the prompt. The hang-up comes one second later, and
  // the bound of two seconds proves that the loss of carrier is noticed without waiting for the
  // time-out.
  const sim::Nanos promptSent = m.fossil.CallsOf(sim::FossilFunction::kTransmitNoWait).back().at;
  EXPECT_LT(m.clock.Elapsed(), promptSent + 2s);
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

TEST_F(PagerRunTest, WithSkipEnterWaitTheRunEndsWithoutWaiting) {
  const std::vector<std::string> entries = PutEntries(2);
  // With /E the summary is expected without its Press Enter text. One blocking read in the whole
  // run shows that only the date line waited for input in this way.
  EXPECT_EQ(Start({"FILES.LST", "OPUS.LOG", "C:\\OPUS\\", "/E"}).status, 0);
  EXPECT_EQ(LineText(), Opening() + Listing(entries, {}) + kBlockEnd + Summary(2, false));
  EXPECT_EQ(m.fossil.CountCalls(sim::FossilFunction::kReceiveWait), 1);  // the date line
}

TEST_F(PagerRunTest, PressEnterWaitsForEnterOnly) {
  PutEntries(0);
  Line().When("Press Enter", "ab\x1B\r");
  EXPECT_EQ(Start().status, 0);
  // An empty input queue proves that the keys before Enter were read and dropped, not left for
  // whatever runs next.
  EXPECT_EQ(Line().InputWaiting(), 0u);
  EXPECT_TRUE(LineText().ends_with(Summary(0)));
}

// The time-out's CR ends the wait, and the error it leaves ends the run at
// the summary's last line end, as boards that test the status expect.
TEST_F(PagerRunTest, ATimeOutAtPressEnterEndsTheRunWith193AtTheLastLineEnd) {
  PutEntries(1);
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 193);
  EXPECT_TRUE(LineText().ends_with("Press Enter"));
  EXPECT_EQ(Console().rfind("Runtime error 193 at pager.cpp:", 0), 0u);
  // The count is already in the log when the wait begins, but the closing line is missing because
  // the run stops first.
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "  TEMBREL John Doe: 1 files found."}));
}

TEST_F(PagerRunTest, AHangUpAtPressEnterEndsTheWaitAndTheRun) {
  PutEntries(1);
  Line().HangUpWhen("Press Enter", 1s);
  const sim::RunResult r = Start();
  // A lost carrier gives status 192 where the time-out gives 193, and it is noticed within about a
  // second of the hang-up.
  EXPECT_EQ(r.status, 192);
  const sim::Nanos waiting = m.fossil.CallsOf(sim::FossilFunction::kTransmitNoWait).back().at;
  EXPECT_LT(m.clock.Elapsed(), waiting + 2s);
  EXPECT_TRUE(LineText().ends_with("Press Enter"));
}

TEST(EndListTest, MoreThan32767ShownEntriesAreCountedWithoutTurningNegative) {
  sim::SimMachine m;
  ListerState state;
  state.logFileName = "OPUS.LOG";
  state.caller.name = "John Doe";
  // This is the largest signed 16-bit value, so counting one more entry would wrap to -32768 in
  // such a field. The screen and the log must both show 32768.
  state.filesShown = 32767;
  // Five lines keep the page well below its limit, and the skipped Enter wait removes the other
  // pause. The test scripts no keys, so either wait would end in an error.
  state.linesShown = 5;
  state.skipEnterWait = true;
  const sim::RunResult r = sim::RunLibrary(m, [&](dovian::Door& door) {
    CountLine(door, state, true);
    EndList(door, state);
  });
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(state.filesShown, 32768);
  EXPECT_NE(m.console.OutputText().find("  32768\r\n"), std::string::npos);
  EXPECT_NE(m.files.Text("OPUS.LOG").find("TEMBREL John Doe: 32768 files found."),
            std::string::npos);
}

}  // namespace
}  // namespace tembrel::test
