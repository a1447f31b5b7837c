/*
 * Checks how a line of the file listing is told apart as an entry, how its date field is read
 * under two year rules, and whether the entry counts as new against a packed threshold. One
 * builder lays out the line for most cases, so the date varies while the columns stay fixed. The
 * newness tests also pass lines that are no entries or hold no readable date, so they cover the
 * first two checks through their combined result. Dates are compared in packed form, which is why
 * several cases sit where the packed year wraps.
 */
#include "lister/file_list_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "door/packed_time.h"
#include "tests/support/case_name.h"

namespace tembrel {
namespace {

using dovian::DateTime;
using dovian::PackTime;

// An entry line in the generator's columns: name 1-12, size 13-21, date
// 22-29, two unseen characters, description from 32.
std::string Entry(std::string_view date, std::string_view description = "A file") {
  // The name is padded to 12 characters and the size to 9, so the date starts at column 22. A date
  // must be exactly 8 characters long here, with blanks counted, or the description moves away
  // from column 32.
  std::string line = "FILE.ZIP    ";
  line += "    12345";
  line += date;
  line += "  ";
  line += description;
  return line;
}

TEST(BorderLinesTest, AreTheGeneratorsBoxLines) {
  // The header is 1 + 16 + 1 + 60 + 1 = 79 characters. The final line has two blanks and 1 + 74 +
  // 1 box characters, 78 in all, so the two lengths differ by one on purpose and are checked
  // apart.
  const std::string header =
      "\xD6" + std::string(16, '\xC4') + "\xD2" + std::string(60, '\xC4') + "\xB7";
  const std::string final = "  \xC9" + std::string(74, '\xCD') + "\xBB";
  EXPECT_EQ(HeaderLine(), header);
  EXPECT_EQ(HeaderLine().size(), 79u);
  EXPECT_EQ(FinalLine(), final);
  EXPECT_EQ(FinalLine().size(), 78u);
}

struct LineCase {
  const char* what;
  std::string line;
  bool entry;
};

class IsEntryLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(IsEntryLineTest, TellsEntriesFromOtherLines) {
  EXPECT_EQ(IsEntryLine(GetParam().line), GetParam().entry) << GetParam().what;
}

// An entry needs at least 30 characters: a line of 29 ends right after a complete date and is
// still refused. Among the longer lines, a leading blank or '-' rules the line out. A box line
// passes as an entry, and its blank date columns are a form the date cases below refuse.
INSTANTIATE_TEST_SUITE_P(
    LineKinds, IsEntryLineTest,
    testing::Values(LineCase{"30 characters", Entry("12-31-90", "").substr(0, 30), true},
                    LineCase{"29 characters", Entry("12-31-90", "").substr(0, 29), false},
                    LineCase{"full entry", Entry("12-31-90"), true},
                    LineCase{"continuation", std::string(31, ' ') + "more of the description",
                             false},
                    LineCase{"separator", std::string(79, '-'), false},
                    LineCase{"empty", "", false},
                    LineCase{"box line", "\xBA" + std::string(40, ' ') + "\xBA", true}),
    [](const auto& c) { return tembrel::test::CaseName(c.param.what); });

struct DateCase {
  const char* date;
  bool reads;
  DateTime expected;
};

class EntryDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(EntryDateTest, ReadsBothDateOrders) {
  // The date is compared only when the read succeeds. What a refused read leaves in it is not
  // checked.
  DateTime date;
  EXPECT_EQ(EntryDate(Entry(GetParam().date), date, dovian::YearRule::kNineteenHundreds),
            GetParam().reads)
      << GetParam().date;
  if (GetParam().reads) {
    EXPECT_EQ(date, GetParam().expected) << GetParam().date;
  }
}

// A '-' means month first and a '/' means day first, so "12-31-90" and "31/12/90" give the same
// day. A blank before a digit is accepted, as in " 1-05-91", but one after it is not, as in "1
// -31-90".
INSTANTIATE_TEST_SUITE_P(
    DateForms, EntryDateTest,
    testing::Values(DateCase{"12-31-90", true, {1990, 12, 31, 0, 0, 0}},
                    DateCase{"31/12/90", true, {1990, 12, 31, 0, 0, 0}},
                    DateCase{" 1-05-91", true, {1991, 1, 5, 0, 0, 0}},
                    DateCase{"01-05-05", true, {1905, 1, 5, 0, 0, 0}},
                    // Out of the calendar, but read as it stands.
                    DateCase{"13-40-91", true, {1991, 13, 40, 0, 0, 0}},
                    DateCase{"12.31.90", false, {}}, DateCase{"12-3x-90", false, {}},
                    DateCase{"1 -31-90", false, {}}, DateCase{"12-31-  ", false, {}},
                    DateCase{"        ", false, {}}),
    [](const auto& c) {
      return tembrel::test::ValueName(c.param.date) + (c.param.reads ? "" : "_IsNoDate");
    });

// The threshold is midnight of 5 April and an entry's date carries no time, so both pack to the
// same value. Equality must count as new, in either date order, and the day before must not.
TEST(IsNewEntryTest, AnEntryDatedExactlyAtTheThresholdIsNew) {
  const DateTime day{1991, 4, 5, 0, 0, 0};
  EXPECT_TRUE(IsNewEntry(Entry("04-05-91"), PackTime(day), dovian::YearRule::kNineteenHundreds));
  EXPECT_TRUE(IsNewEntry(Entry("05/04/91"), PackTime(day), dovian::YearRule::kNineteenHundreds));
  EXPECT_FALSE(IsNewEntry(Entry("04-04-91"), PackTime(day), dovian::YearRule::kNineteenHundreds));
}

// An entry of 5 April packs as midnight, below a last call at 09:03:07 on that day. A file added
// later that day is therefore not shown as new; the next day's entries are.
TEST(IsNewEntryTest, AnEntryOfTheLastCallsDayIsOldOnceTheDayHasBegun) {
  const DateTime lastCall{1991, 4, 5, 9, 3, 7};
  EXPECT_FALSE(
      IsNewEntry(Entry("04-05-91"), PackTime(lastCall), dovian::YearRule::kNineteenHundreds));
  EXPECT_TRUE(
      IsNewEntry(Entry("04-06-91"), PackTime(lastCall), dovian::YearRule::kNineteenHundreds));
}

TEST(IsNewEntryTest, OnlyEntryLinesWithADateCount) {
  // The threshold lies far below 1990, so a readable date on a real entry line would be new. Each
  // refusal below then comes from the line and not from the comparison.
  const dovian::PackedTime threshold = PackTime({1980, 1, 1, 0, 0, 0});
  EXPECT_FALSE(IsNewEntry(Entry("12.31.90"), threshold, dovian::YearRule::kNineteenHundreds));
  // The first character is replaced by a blank instead of one being inserted, so the date stays in
  // its columns and only the entry check can refuse the line.
  EXPECT_FALSE(IsNewEntry(" " + Entry("12-31-90").substr(1), threshold,
                          dovian::YearRule::kNineteenHundreds));
  EXPECT_FALSE(
      IsNewEntry(Entry("12-31-90").substr(0, 29), threshold, dovian::YearRule::kNineteenHundreds));
}

TEST(IsNewEntryTest, AnOutOfCalendarDateIsComparedAsItPacks) {
  // Month 13 packs above every day of 1991.
  EXPECT_TRUE(IsNewEntry(Entry("13-40-91"), PackTime({1991, 12, 31, 23, 59, 58}),
                         dovian::YearRule::kNineteenHundreds));
  // Month 13 and day 40 come to at most 13 * 32 + 40 = 456 in the packed month and day bits. That
  // is below the 512 that would reach the year bits, so the entry stays under 1992.
  EXPECT_FALSE(IsNewEntry(Entry("13-40-91"), PackTime({1992, 1, 1, 0, 0, 0}),
                          dovian::YearRule::kNineteenHundreds));
}

struct YearCase {
  const char* date;
  bool shown;
};

class EpochThresholdTest : public testing::TestWithParam<YearCase> {};

// A threshold of 1 January 1970: the years before 1980 pack below 1980, and
// 1900-1915 wrap above everything.
TEST_P(EpochThresholdTest, ShowsSeventyToNinetyNineAndTheWrappedYears) {
  // The packed year counts from 1980, so 1970 packs as -10. The year 1969 gives -11 and falls
  // below the threshold, while 1979 gives -1 and passes.
  const dovian::PackedTime epoch = PackTime({1970, 1, 1, 0, 0, 0});
  EXPECT_EQ(IsNewEntry(Entry(GetParam().date), epoch, dovian::YearRule::kNineteenHundreds),
            GetParam().shown)
      << GetParam().date;
}

// The packed year has seven bits, the top one acting as the sign. 1915 is -65, which wraps to 63
// and passes, while 1916 is -64, the lowest value, and fails. The cases for years 15 and 16 pin
// that edge.
INSTANTIATE_TEST_SUITE_P(TwoDigitYears, EpochThresholdTest,
                         testing::Values(YearCase{"01-01-70", true}, YearCase{"12-31-79", true},
                                         YearCase{"06-15-91", true}, YearCase{"12-31-99", true},
                                         YearCase{"01-01-00", true}, YearCase{"12-31-15", true},
                                         YearCase{"01-01-16", false}, YearCase{"12-31-69", false},
                                         YearCase{"06-15-42", false}),
                         [](const auto& c) { return tembrel::test::ValueName(c.param.date); });

// Under the century window both date forms read their year through the
// window, and a year piece that is no number from 0 to 99 makes no date.
TEST(EntryDateTest, UnderTheCenturyWindowReadsYearsOfThisCentury) {
  // Years 00 to 79 become 2000 to 2079 and 80 to 99 become 1980 to 1999. "01-05- 5" reads as 2005,
  // but the last two characters of "01-05--9" read as -9, outside the range, and make no date.
  const struct {
    const char* date;
    bool reads;
    DateTime expected;
  } cases[] = {
      {"12-20-26", true, {2026, 12, 20, 0, 0, 0}},
      {"20/12/26", true, {2026, 12, 20, 0, 0, 0}},
      {"01-01-00", true, {2000, 1, 1, 0, 0, 0}},
      {"12-31-79", true, {2079, 12, 31, 0, 0, 0}},
      {"01-01-80", true, {1980, 1, 1, 0, 0, 0}},
      {"12-31-99", true, {1999, 12, 31, 0, 0, 0}},
      {"01-05- 5", true, {2005, 1, 5, 0, 0, 0}},
      {"13-40-26", true, {2026, 13, 40, 0, 0, 0}},
      {"01-05--9", false, {}},
      {"12-31-  ", false, {}},
      {"12.31.26", false, {}},
  };
  for (const auto& c : cases) {
    DateTime date;
    EXPECT_EQ(EntryDate(Entry(c.date), date, dovian::YearRule::kCenturyWindow), c.reads) << c.date;
    if (c.reads) {
      EXPECT_EQ(date, c.expected) << c.date;
    }
  }
}

// The entries a caller of 1 December 2026 09:03:07 and one of 15 March 2049
// noon are shown, under either rule: the boards' rule reads the years as
// 19yy, the window as this century's and compares the whole window in order.
TEST(IsNewEntryTest, TheCenturyWindowShowsThisCenturysNewEntries) {
  using dovian::YearRule;
  const dovian::PackedTime december2026 = PackTime({2026, 12, 1, 9, 3, 7});
  const dovian::PackedTime march2049 = PackTime({2049, 3, 15, 12, 0, 0});
  // Under the boards' rule "01-01-15" is 1915, whose packed year wraps to 63 and passes the 46 of
  // 2026, while "12-20-26" is 1926 and packs negative. Under the window "12-01-26" is still old,
  // as its midnight lies before 09:03:07.
  const struct {
    const char* date;
    bool boards2026;
    bool window2026;
    bool window2049;
  } cases[] = {
      {"12-20-26", false, true, false},  {"12-01-26", false, false, false},
      {"12-02-26", false, true, false},  {"01-01-15", true, false, false},
      {"06-30-43", false, true, false},  {"01-01-44", false, true, false},
      {"03-16-49", false, true, true},   {"12-31-79", false, true, true},
      {"01-01-80", false, false, false}, {"12-31-99", false, false, false},
  };
  for (const auto& c : cases) {
    const std::string line = Entry(c.date);
    EXPECT_EQ(IsNewEntry(line, december2026, dovian::YearRule::kNineteenHundreds), c.boards2026)
        << c.date;
    // "01-01-44" guards this comparison: 2044 is year 64 after 1980, which turns a signed packed
    // value negative, yet the entry must count as later than 2026.
    EXPECT_EQ(IsNewEntry(line, december2026, YearRule::kCenturyWindow), c.window2026) << c.date;
    EXPECT_EQ(IsNewEntry(line, march2049, YearRule::kCenturyWindow), c.window2049) << c.date;
  }
}

}  // namespace
}  // namespace tembrel
