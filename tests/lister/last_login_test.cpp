#include "lister/last_login.h"

#include <gtest/gtest.h>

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
  const DateTime before{1991, 4, 5, 9, 3, 7};
  DateTime date = before;
  EXPECT_EQ(ReadDateReply(GetParam().reply, date), GetParam().accepted) << GetParam().reply;
  EXPECT_EQ(date, GetParam().accepted ? GetParam().expected : before) << GetParam().reply;
}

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
                    ReplyCase{"x-1-91", false, {}}, ReplyCase{"", false, {}}));

TEST(FirstVisitTest, OnlyARecordWithoutALastCallIsAFirstVisit) {
  dovian::UserRecord caller;
  EXPECT_TRUE(IsFirstVisit(caller));
  caller.lastCall = 1;
  EXPECT_FALSE(IsFirstVisit(caller));
  caller.lastCall = -1;
  EXPECT_FALSE(IsFirstVisit(caller));
}

TEST(WrongYearTest, YearsBeforeDosDatesOrAfterThisYearAreWrong) {
  EXPECT_TRUE(IsWrongYear(1969, 1991));
  EXPECT_TRUE(IsWrongYear(1979, 1991));
  EXPECT_FALSE(IsWrongYear(1980, 1991));
  EXPECT_FALSE(IsWrongYear(1991, 1991));
  EXPECT_TRUE(IsWrongYear(1992, 1991));
}

}  // namespace
}  // namespace tembrel
