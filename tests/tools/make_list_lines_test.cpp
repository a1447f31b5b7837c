// The lines make-list writes, column by column.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lister/file_list_scan.h"
#include "tests/support/case_name.h"
#include "tests/support/file_text.h"
#include "tools/make-list/descriptions.h"
#include "tools/make-list/entry_columns.h"
#include "tools/make-list/list_builder.h"

namespace make_list {
namespace {

using tembrel::test::CrLfLines;

// The defaults serve tests that look at other columns. The time in seconds is not set here; the
// BuildList test, which depends on the order of files, sets it itself.
AreaFile File(std::string name, std::uint64_t size = 1234, CalendarDate date = {1991, 4, 5}) {
  AreaFile file;
  file.name = std::move(name);
  file.size = size;
  file.changedDate = date;
  return file;
}

struct NameCase {
  const char* what;
  std::string name;
  std::string column;
  std::string fullName;  // empty when the column is the name exactly
};

class NameColumnTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameColumnTest, ShowsTheNameOrAStandInAndTheWholeName) {
  const NameColumn column = NameColumnOf(GetParam().name);
  EXPECT_EQ(column.column, GetParam().column) << GetParam().what;
  EXPECT_EQ(column.fullName, GetParam().fullName) << GetParam().what;
}

// A name over twelve characters keeps its first eleven and a "~": "NODEDIFF.A961" becomes
// "NODEDIFF.A9~". A leading dash or space becomes "_", since the door passes over lines that begin
// with either. A trailing space leaves the column unchanged but still calls for the quoted full
// name, because the column's own padding would hide it. The full name is converted too, so a
// character without a code page form is "?" there as well.
INSTANTIATE_TEST_SUITE_P(
    Names, NameColumnTest,
    testing::Values(
        NameCase{"a DOS name", "TEMBREL.ZIP", "TEMBREL.ZIP", ""},
        NameCase{"twelve characters", "NODEDIFF.A96", "NODEDIFF.A96", ""},
        NameCase{"lower case and a space inside", "my file.txt", "my file.txt", ""},
        NameCase{"UTF-8 with a code page form", "caf\xC3\xA9.txt", "caf\x82.txt", ""},
        NameCase{"thirteen characters", "NODEDIFF.A961", "NODEDIFF.A9~", "\"NODEDIFF.A961\""},
        NameCase{"a long name", "tembrel-1.01-source.tar.gz", "tembrel-1.0~",
                 "\"tembrel-1.01-source.tar.gz\""},
        NameCase{"a leading dash", "-rf", "_rf", "\"-rf\""},
        NameCase{"a leading space", " x.zip", "_x.zip", "\" x.zip\""},
        NameCase{"a trailing space", "x.zip ", "x.zip ", "\"x.zip \""},
        NameCase{"no code page form", "\xE6\x97\xA5.txt", "?.txt", "\"?.txt\""},
        NameCase{"not UTF-8: code page 437 bytes", "\x82T\x82.TXT", "\x82T\x82.TXT", ""},
        NameCase{"CR and LF", "a\r\nb", "a??b", "\"a??b\""},
        NameCase{"Ctrl-Z and escape", "\x1A\x1B[2J", "??[2J", "\"??[2J\""}),
    [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

struct SizeCase {
  std::uint64_t size;
  std::string column;
};

class SizeColumnTest : public testing::TestWithParam<SizeCase> {};

// The ninth character must stay blank in every case, or the size would run into the date that
// follows it.
TEST_P(SizeColumnTest, KeepsToEightColumnsAndABlankNinth) {
  const std::string column = SizeColumnOf(GetParam().size);
  EXPECT_EQ(column, GetParam().column) << GetParam().size;
  EXPECT_EQ(column.size(), 9u);
  EXPECT_EQ(column.back(), ' ');
}

// The unit is the smallest whose number and letter fit in eight columns. 100000000 / 1024 is
// 97656.25, which rounds up to 97657K. One byte more than 9999999K would need eight digits and a
// letter, so it moves on to M: about 9765.6, shown as 9766M. The largest value is just under 2^64,
// which rounds up to 16384P; in units of 2^40 it would be 16777216, again a digit too wide.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeColumnTest,
    testing::Values(SizeCase{0, "       0 "}, SizeCase{48213, "   48213 "},
                    SizeCase{99999999, "99999999 "},
                    // From nine digits on: units of 1024, rounded up.
                    SizeCase{100000000, "  97657K "}, SizeCase{1024ull * 9999999, "9999999K "},
                    SizeCase{1024ull * 9999999 + 1, "   9766M "}, SizeCase{5ull << 40, "5242880M "},
                    SizeCase{1ull << 50, "1048576G "}, SizeCase{UINT64_MAX, "  16384P "}),
    [](const auto& c) { return "Size" + std::to_string(c.param.size); });

struct DateCase {
  CalendarDate date;
  std::string column;
};

class DateColumnTest : public testing::TestWithParam<DateCase> {};

TEST_P(DateColumnTest, WritesMonthFirstWithinTheYearsATwoDigitYearCanMean) {
  EXPECT_EQ(DateColumnOf(GetParam().date), GetParam().column);
}

// Two-digit years from 80 to 99 stand for 1980 to 1999 and those from 00 to 79 for 2000 to 2079,
// so both ends of that range are tested along with the days just outside it.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateColumnTest,
    testing::Values(DateCase{{1991, 4, 5}, "04-05-91"}, DateCase{{2026, 12, 20}, "12-20-26"},
                    DateCase{{2000, 1, 1}, "01-01-00"}, DateCase{{1980, 1, 1}, "01-01-80"},
                    DateCase{{2079, 12, 31}, "12-31-79"},
                    // A file older than DOS dates is shown as of their first day,
                    // one from after 2079 as of 2079's last: read as 19yy or under
                    // /Y, neither can pass for a date a century off.
                    DateCase{{1979, 12, 31}, "01-01-80"}, DateCase{{1970, 1, 1}, "01-01-80"},
                    DateCase{{0, 1, 1}, "01-01-80"}, DateCase{{2080, 1, 1}, "12-31-79"},
                    DateCase{{30000, 6, 1}, "12-31-79"}),
    [](const auto& c) {
      // GoogleTest needs a unique name for each case and allows no dashes in it, so the parts are
      // joined with underscores.
      const CalendarDate& d = c.param.date;
      return "Date" + std::to_string(d.year) + "_" + std::to_string(d.month) + "_" +
             std::to_string(d.day);
    });

TEST(EntryLinesTest, PutsNameSizeDateAndDescriptionInTheDoorsColumns) {
  const std::vector<std::string> lines =
      CrLfLines(EntryLines(File("TEMBREL.ZIP", 48213, {1991, 4, 12}), "New files door"));
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  EXPECT_EQ(line.substr(0, 12), "TEMBREL.ZIP ");
  EXPECT_EQ(line.substr(12, 9), "   48213 ");
  EXPECT_EQ(line.substr(21, 8), "04-12-91");
  EXPECT_EQ(line.substr(29, 2), "  ");
  EXPECT_EQ(line.substr(31), "New files door");
  EXPECT_TRUE(tembrel::IsEntryLine(line));
}

TEST(EntryLinesTest, AnEntryWithoutADescriptionIsStillLongEnoughToBeAnEntry) {
  const std::vector<std::string> lines = CrLfLines(EntryLines(File("A"), ""));
  ASSERT_EQ(lines.size(), 1u);
  // Name, size and date fill 12 + 9 + 8 = 29 columns, one short of the 30 the door asks of an
  // entry. The two trailing blanks bring the line to 31, so they must not be trimmed.
  EXPECT_EQ(lines[0], "A               1234 04-05-91  ");
  EXPECT_TRUE(tembrel::IsEntryLine(lines[0]));
}

TEST(EntryLinesTest, ALongDescriptionGoesOnInLinesTheDoorPassesOver) {
  const std::string description =
      "Tembrel 1.01: shows each caller the files that are new since their last call, "
      "with a More pager and a date prompt; reads Ulvara file lists.";
  const std::vector<std::string> lines = CrLfLines(EntryLines(File("TEMBREL.ZIP"), description));
  ASSERT_GE(lines.size(), 3u);
  // Each part after the first is put back with the one space its line break replaced, so the
  // result must equal the description exactly: no word lost, doubled or split.
  std::string joined = lines[0].substr(31);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, 31), std::string(31, ' '));
    EXPECT_LE(lines[i].size(), 77u);
    EXPECT_FALSE(tembrel::IsEntryLine(lines[i])) << lines[i];
    joined += " " + lines[i].substr(31);
  }
  EXPECT_EQ(joined, description);
}

TEST(EntryLinesTest, ANameThatDoesNotFitBeginsTheDescriptionInFull) {
  const std::vector<std::string> lines =
      CrLfLines(EntryLines(File("tembrel-1.01-source.tar.gz"), "The door's source"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 12), "tembrel-1.0~");
  // The quoted name takes 28 characters, the space one and the description 17. With the 31 columns
  // before them that makes exactly 77, the longest line the wrapping tests allow, so one more
  // character would call for a second line.
  EXPECT_EQ(lines[0].substr(31), "\"tembrel-1.01-source.tar.gz\" The door's source");
}

TEST(EntryLinesTest, NoDescriptionCanMakeALineTheDoorMisreads) {
  // A FILES.BBS in code page 437 whose description holds the box lines, a
  // dash and a date where a continuation line would begin, and control
  // characters: CR ends a line for the door, escape sequences would reach
  // the caller's terminal. They come out as continuation lines, and "?".
  const std::string header(tembrel::HeaderLine());
  const std::string final(tembrel::FinalLine());
  // The text goes through the real reader first, since that is where control characters are
  // replaced. The literal is split after 0C because the d that follows is a hex digit.
  const Descriptions read = Descriptions::Read(
      "X.ZIP " + header + " " + final + " -- 12-31-99 a\rb\x1B[2Jc\x0C" + "d\r\n",
      DescriptionFormat::kFilesBbs);
  const std::vector<std::string> lines = CrLfLines(EntryLines(File("X.ZIP"), read.Find("X.ZIP")));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(tembrel::IsEntryLine(lines[0]));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_FALSE(tembrel::IsEntryLine(lines[i])) << i;
    EXPECT_NE(lines[i], tembrel::HeaderLine()) << i;
    EXPECT_NE(lines[i], tembrel::FinalLine()) << i;
  }
  // The box lines contain runs too long for one description column, and a break inside a run would
  // gain a space here. Only the end of the text is therefore compared. The space added after each
  // part also supplies the blank expected after the last "d".
  std::string joined;
  for (const std::string& line : lines) joined += line.substr(31) + " ";
  EXPECT_NE(joined.find(" -- 12-31-99 a?b?[2Jc?d "), std::string::npos) << joined;
}

TEST(BuildListTest, DrawsTheSampleListsBoxesAroundNewestFirstEntries) {
  std::vector<ListedArea> areas(1);
  areas[0].number = 3;
  areas[0].title = "Uploads \xE2\x80\x94 new";  // an em dash, which has no form
  // The files are given out of order. The two changed at second 200 come before the one at 100,
  // and their tie is settled by name: ALSO.ZIP goes ahead of NEW.ZIP although it was added last.
  AreaFile older = File("OLD.ZIP", 10, {1991, 4, 1});
  older.changedSeconds = 100;
  AreaFile newer = File("NEW.ZIP", 20, {1991, 4, 2});
  newer.changedSeconds = 200;
  AreaFile tie = File("ALSO.ZIP", 30, {1991, 4, 2});
  tie.changedSeconds = 200;
  areas[0].files = {older, newer, tie};

  const std::vector<std::string> lines = CrLfLines(BuildList(areas));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[3], tembrel::HeaderLine());
  // The title cell is 60 wide: 14 characters of text, with the dash as "?", and 46 blanks. The
  // area cell is 16 wide, so the corners line up with the header's 16 and 60 dashes.
  EXPECT_EQ(lines[4], "\xBA Area 3         \xBA Uploads ? new" + std::string(46, ' ') + "\xBA");
  EXPECT_EQ(lines[5], "\xD3" + std::string(16, '\xC4') + "\xD0" + std::string(60, '\xC4') + "\xBD");
  EXPECT_EQ(lines[6].substr(0, 12), "ALSO.ZIP    ");
  EXPECT_EQ(lines[7].substr(0, 12), "NEW.ZIP     ");
  EXPECT_EQ(lines[8].substr(0, 12), "OLD.ZIP     ");
  EXPECT_EQ(lines[9], tembrel::FinalLine());
  // The count and its noun must agree: several "files" but one "area". The text is 26 characters
  // long and begins after the first three of its line.
  EXPECT_EQ(lines[10].substr(3, 26), " Total: 3 files in 1 area ");
  // The door tests every line of 30 characters or more that begins with
  // neither a space nor "-"; none but the entries holds a date for it.
  for (const std::size_t i : {0u, 1u, 2u, 4u, 5u, 9u, 10u, 11u}) {
    dovian::DateTime date;
    // A line passes if either test fails. A box line may well be long enough to count as an entry,
    // and then it is the missing date that keeps the door from listing it.
    EXPECT_FALSE(tembrel::IsEntryLine(lines[i]) &&
                 tembrel::EntryDate(lines[i], date, dovian::YearRule::kNineteenHundreds))
        << i;
  }
}

TEST(BuildListTest, CutsATitleToItsColumn) {
  // The title cell holds 60 characters and the first is a blank, which leaves 59 for the title. A
  // tab becomes a space so that words stay apart; ESC becomes "?".
  EXPECT_EQ(TitleText(std::string(70, 'x')), std::string(59, 'x'));
  EXPECT_EQ(TitleText("Tabs\tand\x1B"
                      "escapes"),
            "Tabs and?escapes");
}

}  // namespace
}  // namespace make_list
