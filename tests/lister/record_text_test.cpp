/*
 * Checks how a "yyyy-mm-dd name" line is read, how a caller is looked up among such lines, and how
 * the text is written anew with a new day for one caller. Single lines come first, then whole
 * texts through FindCaller and RewriteRecord. Last, a RecordWalk is fed the same text in pieces
 * and must end with what RewriteRecord gave. The tests share kToday, the latest day a line may
 * carry and still be read.
 */
#include "lister/record_text.h"

#include <gtest/gtest.h>

#include <string>

#include "lister/stored_name.h"
#include "tests/support/case_name.h"

namespace tembrel {
namespace {

using dovian::DateTime;

// The time of day matters: days read from a line carry 00:00:00, so a line dated 1991-04-05 is not
// later than this and still reads.
constexpr DateTime kToday{1991, 4, 5, 9, 5, 12};

// For a line that must not read, day and name are fillers, as the test returns before it compares
// them.
struct LineCase {
  const char* line;
  bool reads;
  DateTime day;
  const char* name;
};

class ReadRecordLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ReadRecordLineTest, ReadsOnlyADayTheDoorCouldHaveWrittenAndAName) {
  DateTime day{};
  std::string_view name;
  ASSERT_EQ(ReadRecordLine(GetParam().line, kToday, day, name), GetParam().reads);
  if (!GetParam().reads) return;
  EXPECT_EQ(day, GetParam().day);
  EXPECT_EQ(name, GetParam().name);
}

// The dates sit on both sides of each limit: 1980-01-01 reads and 1979-12-31 does not, 1991-04-05
// reads and 1991-04-06 does not, and 29 February reads in 1988 but not in 1989.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadRecordLineTest,
    testing::Values(
        LineCase{"1991-04-01 John Doe", true, {1991, 4, 1, 0, 0, 0}, "John Doe"},
        LineCase{"1980-01-01 A", true, {1980, 1, 1, 0, 0, 0}, "A"},
        LineCase{"1991-04-05 Today", true, {1991, 4, 5, 0, 0, 0}, "Today"},
        LineCase{"1988-02-29 Leap Day", true, {1988, 2, 29, 0, 0, 0}, "Leap Day"},
        LineCase{"1991-04-06 Tomorrow", false, {}, ""},
        LineCase{"1979-12-31 Too Early", false, {}, ""},
        LineCase{"1989-02-29 No Leap", false, {}, ""}, LineCase{"1991-13-01 Month", false, {}, ""},
        LineCase{"1991-04-00 Day", false, {}, ""}, LineCase{"1991-4-01 Short", false, {}, ""},
        LineCase{"91-04-01 Two Digits", false, {}, ""}, LineCase{"1991-04-01", false, {}, ""},
        LineCase{"1991-04-01  \t", false, {}, ""}, LineCase{"1991-04-01 Jo\x1B[2J", false, {}, ""},
        LineCase{"1991-04-01_John", false, {}, ""}, LineCase{"", false, {}, ""},
        LineCase{"hello sysop", false, {}, ""}),
    [](const auto& c) { return test::ValueName(c.param.line); });

TEST(FindCallerTest, FoldsCaseTrimsBlanksAndTakesTheLastMatchingLine) {
  const std::string record =
      "1991-03-01 JOHN DOE\r\n"
      "1991-03-02 Jane Roe\n"
      "not a record line\r\n"
      "1991-03-03  john doe \t\r\n"
      "1991-03-04 Johnny Doe\r\n"
      "1999-01-01 John Doe\r\n"  // after today: unreadable, not the caller's last line
      "1991-03-05 Other";
  const RecordLookUp lookUp = FindCaller(record, MatchingName("John Doe"), kToday);
  EXPECT_TRUE(lookUp.found);
  EXPECT_EQ(lookUp.day, (DateTime{1991, 3, 3, 0, 0, 0}));
  EXPECT_EQ(lookUp.unreadable, 2U);
  EXPECT_EQ(lookUp.firstUnreadable, 3U);

  EXPECT_FALSE(FindCaller(record, MatchingName("John"), kToday).found);
  EXPECT_FALSE(FindCaller("", MatchingName("John Doe"), kToday).found);
  // Bytes other than ASCII letters compare exactly.
  EXPECT_FALSE(FindCaller("1991-03-01 J\x8E RG\r\n", MatchingName("J\x84 RG"), kToday).found);
  EXPECT_TRUE(FindCaller("1991-03-01 j\x8E rg\r\n", MatchingName("J\x8E RG"), kToday).found);
}

TEST(RewriteRecordTest, DropsTheCallersLinesAndKeepsEveryOtherLineAsItStands) {
  const std::string record =
      "1991-03-01 John Doe\r\n"
      "# the sysop's note\n"
      "1991-03-02 Jane Roe\r\n"
      "1991-03-03 JANE ROE\r\n"
      "1991-03-04 john doe\r\n"
      "1991-03-05 Ann";
  // Both spellings of John Doe go, and the new line comes last. The note stays though it is no
  // record line, Jane Roe keeps both of her lines, and a bare LF or a missing line end becomes CR
  // LF.
  EXPECT_EQ(RewriteRecord(record, "John Doe", {1991, 4, 5, 0, 0, 0}, kToday),
            "# the sysop's note\r\n"
            "1991-03-02 Jane Roe\r\n"
            "1991-03-03 JANE ROE\r\n"
            "1991-03-05 Ann\r\n"
            "1991-04-05 John Doe\r\n");
  EXPECT_EQ(RewriteRecord("", "Ann", {1991, 4, 5, 0, 0, 0}, kToday), "1991-04-05 Ann\r\n");
}

// However the record is cut into pieces, and however long a sysop's line,
// the walk reads and writes the same.
TEST(RecordWalkTest, GivesTheSameRecordForAnyPiecesAndKeepsALongLineWhole) {
  const std::string longLine(3 * kRecordLineMax, 'x');
  // Of "\r\r\n" one CR belongs to the line end and the other stays part of the long line.
  const std::string record = "1991-03-01 Ann\n" + longLine + "\r\r\n1991-03-02 John Doe\r\n" +
                             std::string(kRecordLineMax + 1, 'y') + "\n1991-03-03 Bob";
  const std::string whole = RewriteRecord(record, "John Doe", {1991, 4, 5, 0, 0, 0}, kToday);
  EXPECT_EQ(whole, "1991-03-01 Ann\r\n" + longLine + "\r\r\n" +
                       std::string(kRecordLineMax + 1, 'y') +
                       "\r\n1991-03-03 Bob\r\n1991-04-05 John Doe\r\n");
  for (const std::size_t piece : {1UL, 2UL, 7UL, 255UL, 256UL, 257UL, 1000UL}) {
    std::string out;
    RecordWalk walk("John Doe", kToday, &out, {1991, 4, 5, 0, 0, 0});
    // Each piece is a temporary string, gone after this statement, so the walk must copy whatever
    // part of a line it carries over to the next piece.
    for (std::size_t at = 0; at < record.size(); at += piece) walk.Feed(record.substr(at, piece));
    // Bob's line has no line end, so it is complete only here, and John Doe's new line has to
    // follow it.
    walk.Finish();
    EXPECT_EQ(out, whole) << "pieces of " << piece;
    EXPECT_TRUE(walk.LookUp().found);
    EXPECT_EQ(walk.LookUp().unreadable, 2U);
    EXPECT_EQ(walk.LookUp().firstUnreadable, 2U);
  }
}

}  // namespace
}  // namespace tembrel
