/*
 * Covers the choice of the moment from which files count as new: reading the caller's date reply,
 * spotting a first visit and refusing an impossible last-call year. The first tests call these
 * functions directly. The later ones run the whole program on a simulated line, where the caller
 * record, the listing and the scripted replies must be in place before the start. They then
 * compare the text sent, the log and the exit status, so a change in the order of the steps shows
 * up as well.
 */
#include "lister/last_login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lister/whole_run.h"
#include "tests/support/case_name.h"

namespace tembrel {
namespace {

using dovian::DateTime;

struct ReplyCase {
  const char* reply;
  bool accepted;
  DateTime expected;
};

class ReadDateReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReadDateReplyTest, AcceptsOnlyDayMonthTwoDigitYear) {
  // The preset has a time of day and differs from each expected date, so a reply that is refused
  // but still writes to the date is noticed.
  const DateTime before{1991, 4, 5, 9, 3, 7};
  DateTime date = before;
  EXPECT_EQ(ReadDateReply(GetParam().reply, date, dovian::YearRule::kNineteenHundreds),
            GetParam().accepted)
      << GetParam().reply;
  // An accepted reply replaces the whole value and sets the time to midnight. A refused one must
  // leave all of it alone, because the caller's last call may be in it.
  EXPECT_EQ(date, GetParam().accepted ? GetParam().expected : before) << GetParam().reply;
}

// Day and month are checked before they are narrowed: 257 would become 1 in a byte and pass as
// valid. "05-04-1991" fails because only "19" is taken as the year, which is below 80. "-1-91" has
// an empty day and "1--91" an empty month.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadDateReplyTest,
    testing::Values(ReplyCase{"5-4-91", true, {1991, 4, 5, 0, 0, 0}},
                    ReplyCase{"31-12-80", true, {1980, 12, 31, 0, 0, 0}},
                    ReplyCase{"1-1-99", true, {1999, 1, 1, 0, 0, 0}},
                    ReplyCase{" 5- 4-91", true, {1991, 4, 5, 0, 0, 0}},
                    // Only two year characters are read.
                    ReplyCase{"1-1-91x", true, {1991, 1, 1, 0, 0, 0}},
                    ReplyCase{"05-04-1991", false, {}}, ReplyCase{"32-1-91", false, {}},
                    ReplyCase{"0-1-91", false, {}}, ReplyCase{"1-13-91", false, {}},
                    ReplyCase{"1-0-91", false, {}}, ReplyCase{"1-1-79", false, {}},
                    ReplyCase{"-1-91", false, {}}, ReplyCase{"1--91", false, {}},
                    ReplyCase{"1/1/91", false, {}}, ReplyCase{"1-1-9", false, {}},
                    ReplyCase{"1-1-", false, {}}, ReplyCase{"1-1", false, {}},
                    ReplyCase{"257-1-91", false, {}}, ReplyCase{"1-257-91", false, {}},
                    ReplyCase{"x-1-91", false, {}}, ReplyCase{"", false, {}}),
    [](const auto& c) {
      return tembrel::test::ValueName(c.param.reply) + (c.param.accepted ? "" : "_IsRefused");
    });

// Under the century window the year is any two-digit number, through the
// window; a third digit refuses the reply instead of reading 19 of 1991 as
// 2019; day and month keep their rules.
TEST(ReadDateReplyTest, UnderTheCenturyWindowTakesAnyTwoDigitYear) {
  // A single-digit year such as "1-1-9" is accepted here, though the other rule refuses it. In
  // "1-1- 91" the two year characters are " 9" and the digit after them refuses the reply, while a
  // letter or blank in that place is ignored.
  const struct {
    const char* reply;
    bool accepted;
    DateTime expected;
  } cases[] = {
      {"1-11-26", true, {2026, 11, 1, 0, 0, 0}},
      {"1-1-9", true, {2009, 1, 1, 0, 0, 0}},
      {"1-1-00", true, {2000, 1, 1, 0, 0, 0}},
      {"31-12-79", true, {2079, 12, 31, 0, 0, 0}},
      {"1-1-80", true, {1980, 1, 1, 0, 0, 0}},
      {"5-4-91", true, {1991, 4, 5, 0, 0, 0}},
      {"1-1-99", true, {1999, 1, 1, 0, 0, 0}},
      {"1-1-26x", true, {2026, 1, 1, 0, 0, 0}},
      {"1-1-26 ", true, {2026, 1, 1, 0, 0, 0}},
      {"1-1-+9", true, {2009, 1, 1, 0, 0, 0}},
      {"05-04-1991", false, {}},
      {"1-1-2026", false, {}},
      {"1-1-261", false, {}},
      {"1-1- 91", false, {}},
      {"32-1-26", false, {}},
      {"1-13-26", false, {}},
      {"0-1-26", false, {}},
      {"1-1--1", false, {}},
      {"1-1-", false, {}},
      {"1/1/26", false, {}},
  };
  for (const auto& c : cases) {
    const DateTime before{1991, 4, 5, 9, 3, 7};
    DateTime date = before;
    EXPECT_EQ(ReadDateReply(c.reply, date, dovian::YearRule::kCenturyWindow), c.accepted)
        << c.reply;
    EXPECT_EQ(date, c.accepted ? c.expected : before) << c.reply;
  }
}

// A new caller record starts out as a first visit, and only zero has that meaning. A negative time
// counts as an earlier call and is left for the year check to judge.
TEST(FirstVisitTest, OnlyACallerWithoutALastCallIsAFirstVisit) {
  Caller caller;
  EXPECT_TRUE(IsFirstVisit(caller));
  caller.lastCall = 0;
  EXPECT_TRUE(IsFirstVisit(caller));
  caller.lastCall = 1;
  EXPECT_FALSE(IsFirstVisit(caller));
  caller.lastCall = -1;
  EXPECT_FALSE(IsFirstVisit(caller));
}

// Both ends of the range are accepted: with 1991 as the present year, 1980 and 1991 pass while
// 1979 and 1992 do not.
TEST(WrongYearTest, YearsBeforeDosDatesOrAfterThisYearAreWrong) {
  EXPECT_TRUE(IsWrongYear(1969, 1991));
  EXPECT_TRUE(IsWrongYear(1979, 1991));
  EXPECT_FALSE(IsWrongYear(1980, 1991));
  EXPECT_FALSE(IsWrongYear(1991, 1991));
  EXPECT_TRUE(IsWrongYear(1992, 1991));
}

using test::WholeRunTest;
using namespace std::chrono_literals;

// Supplies the standard caller, whose last call was on 1 April 1991, and a block with dates on
// both sides of it. Replies are left to each test, since the prompt is what varies.
class DatePromptTest : public WholeRunTest {
 protected:
  // A block with entries of 31 March to 5 April 1991.
  void PutWeek() {
    PutCaller();
    PutList(test::ListBlock("Utilities", week) + test::ListEnd());
  }

  // The entries run in date order and the tests pick the expected ones by index. The last one is
  // written day first, so whole runs cover both date forms.
  const std::vector<std::string> week = {
      test::ListEntry("MAR31.ZIP", "03-31-91"), test::ListEntry("APR01.ZIP", "04-01-91"),
      test::ListEntry("APR04.ZIP", "04-04-91"), test::ListEntry("APR05.ZIP", "05/04/91")};
};

// The reply moves the limit from 1 April to midnight of 5 April. The entry of 5 April equals that
// limit and is shown, and the one of 4 April drops out.
TEST_F(DatePromptTest, AGivenDateCountsFromItsMidnight) {
  PutWeek();
  Line().When(test::kDatePrompt, "5-4-91\r");
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 0);
  EXPECT_EQ(LineText(), test::kBanner + test::Announcement(" 1 Apr 91") + test::kDatePrompt +
                            "5-4-91\r\n" + test::Confirmation(" 5 Apr 91") +
                            test::BlockTitle("Utilities") + test::Shown(week[3]) + test::kBlockEnd +
                            test::Summary(1));
}

TEST_F(DatePromptTest, EnterAloneKeepsTheLastCallWithItsTimeOfDay) {
  PutWeek();
  Line().When(test::kDatePrompt, "\r");
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 0);
  // The last call was at 09:03:07 on 1 April: that day's entry is old.
  EXPECT_NE(LineText().find(test::Confirmation(" 1 Apr 91") + test::BlockTitle("Utilities") +
                            test::Shown(week[2]) + test::Shown(week[3]) + test::kBlockEnd),
            std::string::npos);
}

// Each refused reply is echoed and followed directly by the same prompt, so the expected text
// grows by just those two parts per round.
TEST_F(DatePromptTest, RejectedDatesAskAgainWithoutAMessage) {
  PutWeek();
  const std::vector<std::string> rejected = {"05-04-1991", "32-1-91", "1-13-91", "1-1-79",
                                             "-1-91",      "1/1/91",  "1-1-9",   "257-1-91"};
  std::string expected = test::kBanner + test::Announcement(" 1 Apr 91");
  for (const std::string& reply : rejected) {
    Line().When(test::kDatePrompt, reply + "\r");
    expected += test::kDatePrompt + reply + "\r\n";
  }
  // The date typed is the day of the last call, but it counts from midnight. APR01.ZIP is
  // therefore shown and the total is three, where Enter alone would leave that entry out.
  Line().When(test::kDatePrompt, "1-4-91x\r");
  Line().When("Press Enter", "\r");
  expected += test::kDatePrompt + "1-4-91x\r\n" + test::Confirmation(" 1 Apr 91") +
              test::BlockTitle("Utilities") + test::Shown(week[1]) + test::Shown(week[2]) +
              test::Shown(week[3]) + test::kBlockEnd + test::Summary(3);

  EXPECT_EQ(Start().status, 0);
  EXPECT_EQ(LineText(), expected);
}

// No reply is scripted, so the prompt waits out its two minutes. The five seconds of slack leave
// room for sending the text before it. The log keeps just its start line, because the run ends
// before the files are counted.
TEST_F(DatePromptTest, NoDateWithinTwoMinutesEndsTheRunWith193) {
  PutWeek();
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 193);
  EXPECT_GE(m.clock.Elapsed(), 120s);
  EXPECT_LT(m.clock.Elapsed(), 125s);
  EXPECT_TRUE(LineText().ends_with(test::kDatePrompt + "\r\n"));
  EXPECT_EQ(Console().rfind("Runtime error 193 at last_login.cpp:", 0), 0u);
  EXPECT_EQ(Log(), std::vector<std::string>{"+ TEMBREL John Doe: start."});
}

// A last call of zero is announced as 1 January 1970. The run then skips the date prompt and the
// listing, so the summary counts 0 files although the block holds four entries, and the exit
// status is 1.
TEST_F(DatePromptTest, ACallerWithoutALastCallIsToldAllFilesAreNew) {
  PutOpusUser({.name = "New Caller", .lastCall = 0});
  PutList(test::ListBlock("Utilities", week) + test::ListEnd());
  Line().When("Press Enter", "\r");
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(LineText(), test::kBanner + test::Announcement(" 1 Jan 70") +
                            "Since this is your first visit, all files are new.\r\n" +
                            test::Summary(0));
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL New Caller: start.",
                                             "  TEMBREL New Caller: 0 files found.",
                                             "+ TEMBREL New Caller: First time user."}));
}

struct WrongYearCase {
  const char* what;
  dovian::DateTime lastCall;
  const char* shown;
};

// Takes the week's entries from the prompt fixture and adds the last call as a parameter, so both
// wrong years go through the same run.
class WrongYearRunTest : public DatePromptTest,
                         public testing::WithParamInterface<WrongYearCase> {};

// The check comes before the date prompt, so the caller gets no chance to type another date. No
// entries are listed, and the summary with 0 files still follows the message.
TEST_P(WrongYearRunTest, TheWrongYearMessageStaysOnTheScreenAndTheRunEndsWithThree) {
  PutOpusUser({.name = "John Doe", .lastCall = test::Seconds(GetParam().lastCall)});
  PutList(test::ListBlock("Utilities", week) + test::ListEnd());
  Line().When("Press Enter", "\r");
  const sim::RunResult r = Start();
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(LineText(), test::kBanner + test::Announcement(GetParam().shown) +
                            "Something was wrong in the LASTUSER.BBS...\r\n" + test::Summary(0));
  EXPECT_EQ(Log().back(), "! TEMBREL John Doe: Incorrect year in LASTUSE1.BBS.");
}

// The simulated clock stands at 5 April 1991.
INSTANTIATE_TEST_SUITE_P(
    Years, WrongYearRunTest,
    testing::Values(WrongYearCase{"BeforeDosDates", {1979, 12, 31, 23, 0, 0}, "31 Dec 79"},
                    WrongYearCase{"NextYear", {1992, 1, 1, 0, 0, 0}, " 1 Jan 92"}),
    [](const testing::TestParamInfo<WrongYearCase>& p) { return std::string(p.param.what); });

// Midnight of 1 January 1980 is the earliest last call that the year check lets through. Enter
// keeps it as the limit, so all four entries of the week are new.
TEST_F(DatePromptTest, ALastCallOfTheFirstDosYearIsAccepted) {
  PutOpusUser({.name = "John Doe", .lastCall = test::Seconds({1980, 1, 1, 0, 0, 0})});
  PutList(test::ListBlock("Utilities", week) + test::ListEnd());
  Line().When(test::kDatePrompt, "\r");
  Line().When("Press Enter", "\r");
  EXPECT_EQ(Start().status, 0);
  EXPECT_TRUE(LineText().ends_with(test::Summary(4)));
}

}  // namespace
}  // namespace tembrel
