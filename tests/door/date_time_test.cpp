/*
 * Checks calendar arithmetic from three sides: dates written as text and read back, dates turned
 * into 32-bit second counts and back, and the local clock copied into a date. Tables of cases feed
 * shared test bodies, and small helpers build, name and print the dates. Two constant calendars,
 * one for each year rule, serve the text tests. Conversion tests make their own calendar, because
 * a conversion can leave the month table set for a leap or a common year. Over long ranges the
 * expected dates come from std::chrono, so the calendar is not measured against itself.
 */
#include "door/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "tests/support/case_name.h"

namespace dovian {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// DateTime itself. Inside the unnamed namespace below, the lookup would miss it.
void PrintTo(const DateTime& dt, std::ostream* os) {
  *os << dt.year << '-' << dt.month << '-' << dt.day << ' ' << dt.hour << ':' << dt.min << ':'
      << dt.sec;
}

namespace {

// Takes ints so that the tables can use plain literals. The casts are needed because brace
// initialization rejects narrowing, and they check nothing: 65535 passes through, and a larger
// value would wrap.
DateTime Date(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
  return DateTime{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                  static_cast<std::uint16_t>(day),  static_cast<std::uint16_t>(hour),
                  static_cast<std::uint16_t>(min),  static_cast<std::uint16_t>(sec)};
}

// A calendar of a run under `years`.
Calendar CalendarOf(YearRule years) {
  Calendar calendar;
  calendar.SetYearRule(years);
  return calendar;
}
// Writing and reading text works on a const Calendar, so these two can be shared by many tests
// without one affecting another.
const Calendar kBoards = CalendarOf(YearRule::kNineteenHundreds);
const Calendar kWindow = CalendarOf(YearRule::kCenturyWindow);

// Products with kDay are computed in 32-bit int, so a factor above 24855 days would overflow.
// Later dates need CivilSeconds, which works in 64 bits.
constexpr std::int32_t kDay = 86400;
constexpr std::int32_t kCommonYear = 365 * kDay;
constexpr std::int32_t kMaxSeconds = std::numeric_limits<std::int32_t>::max();

// An independent reckoning: the standard library's civil calendar, which
// agrees with "every fourth year is a leap year" from 1901 to 2099.
DateTime CivilDate(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds point{std::chrono::seconds{seconds}};
  // floor rounds towards the earlier day, also for negative counts, so the time of day left over
  // is never negative. A plain duration_cast would round towards zero.
  const sys_days dayStart = floor<days>(point);
  const year_month_day ymd{dayStart};
  const hh_mm_ss time{point - dayStart};
  return Date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
              static_cast<int>(static_cast<unsigned>(ymd.day())),
              static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
              static_cast<int>(time.seconds().count()));
}

std::int64_t CivilSeconds(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  const sys_days dayStart{year{y} / month{m} / day{d}};
  // Widened before multiplying, since dates past January 2038 exceed 32 bits signed: 1 January
  // 2080 is day 40177, or 3471292800 seconds.
  return std::int64_t{dayStart.time_since_epoch().count()} * kDay;
}

// --- Date text ------------------------------------------------------------

// A case's date as a name: "Date1991_4_5_9_3_7".
std::string DateName(const DateTime& d) {
  std::string name = "Date";
  // All six fields go into the name, because GoogleTest rejects two cases of the same name within
  // one instantiation.
  for (const std::uint16_t field : {d.year, d.month, d.day, d.hour, d.min, d.sec}) {
    // "Date" has four characters, so the first field gets no underscore before it and the later
    // ones do.
    name += (name.size() > 4 ? "_" : "") + std::to_string(field);
  }
  return name;
}

struct FormatCase {
  DateTime dt;
  std::string dateText;
  // The expected stamps follow from the date text: a leading blank becomes 0 and the three
  // characters from offset 7 drop out. " 5 Apr 91  9:03:07" loses "91 " and gives "05 Apr
  // 9:03:07". A three-digit year loses just "101", which leaves one more blank before the hour.
  std::string logStamp;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  PrintTo(c.dt, os);
  *os << " as \"" << c.dateText << '"';
}

// Holds no state. It ties the one test body to the two tables below, so ordinary and out-of-range
// dates pass through the same checks.
class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, WritesTheDateTextAndTheLogStamp) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(kBoards.FormatDateTime(c.dt), c.dateText);
  EXPECT_EQ(kBoards.LogTimestamp(c.dt), c.logStamp);
}

// The year is written as year minus 1900, padded with a blank to two places: 1905 gives " 5" and
// 2001 gives "101".
INSTANTIATE_TEST_SUITE_P(
    Dates, FormatTest,
    testing::Values(
        FormatCase{Date(1991, 4, 5, 9, 3, 7), " 5 Apr 91  9:03:07", "05 Apr  9:03:07"},
        FormatCase{Date(1989, 12, 31, 23, 59, 59), "31 Dec 89 23:59:59", "31 Dec 23:59:59"},
        FormatCase{Date(1970, 1, 1, 0, 0, 0), " 1 Jan 70  0:00:00", "01 Jan  0:00:00"},
        FormatCase{Date(1991, 11, 25, 14, 30, 0), "25 Nov 91 14:30:00", "25 Nov 14:30:00"},
        FormatCase{Date(1905, 2, 9, 10, 0, 5), " 9 Feb  5 10:00:05", "09 Feb 10:00:05"},
        // From 2000 the year takes three places and pushes the rest right.
        FormatCase{Date(2001, 4, 5, 9, 3, 7), " 5 Apr 101  9:03:07", "05 Apr   9:03:07"},
        FormatCase{Date(2038, 1, 19, 3, 14, 7), "19 Jan 138  3:14:07", "19 Jan   3:14:07"}),
    [](const auto& c) { return DateName(c.param.dt); });

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, FormatTest,
    testing::Values(
        // No name exists for these months: marks instead, never a read past
        // the names.
        FormatCase{Date(1969, 0, 0), " 0 ??? 69  0:00:00", "00 ???  0:00:00"},
        FormatCase{Date(1991, 13, 5, 9, 3, 7), " 5 ??? 91  9:03:07", "05 ???  9:03:07"},
        FormatCase{Date(1991, 65535, 5), " 5 ??? 91  0:00:00", "05 ???  0:00:00"},
        // A year below 1900 keeps its sign.
        FormatCase{Date(1891, 4, 5), " 5 Apr -9  0:00:00", "05 Apr  0:00:00"},
        // Wide fields take more places; the text is cut at 22 characters.
        FormatCase{Date(1991, 4, 100, 100, 100, 100), "100 Apr 91 100:100:100",
                   "100 Apr 100:100:100"},
        FormatCase{Date(65535, 65535, 65535, 65535, 65535, 65535),
                   "65535 ??? 63635 65535:", "65535 ?63635 65535:"}),
    [](const auto& c) { return DateName(c.param.dt); });

struct ParseCase {
  std::string text;
  DateTime dt;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ParseDateTextTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDateTextTest, ReadsTheFields) {
  // The input is added to the message because the comparison by itself would show just the two
  // dates.
  EXPECT_EQ(kBoards.ParseDateText(GetParam().text), GetParam().dt) << '"' << GetParam().text << '"';
}

// Fields are read at fixed places, the hour at offset 10. A blank there in a text longer than 18
// shifts the time one place left, so "05 Apr 91  09:03:07" still gives 9. At exactly 18 the blank
// belongs to the padded hour, as in " 5 Apr 91  9:03:07", and must stay. For "05 Apr 91  09:03:0"
// the hour is therefore " 0", the minute ":0" fails, and the time stays zero.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDateTextTest,
    testing::Values(ParseCase{"05 Apr 91 09:03:07", Date(1991, 4, 5, 9, 3, 7)},
                    ParseCase{"05 Apr 91  09:03:07", Date(1991, 4, 5, 9, 3, 7)},
                    ParseCase{" 5 Apr 91  9:03:07", Date(1991, 4, 5, 9, 3, 7)},
                    ParseCase{"31 Dec 89 23:59:59", Date(1989, 12, 31, 23, 59, 59)},
                    ParseCase{"05 Apr 05 10:00:00", Date(1905, 4, 5, 10, 0, 0)},
                    // Only the first 20 characters count.
                    ParseCase{"05 Apr 91 10:00:00 extra", Date(1991, 4, 5, 10, 0, 0)},
                    ParseCase{"05 Apr 91  09:03:07 and more", Date(1991, 4, 5, 9, 3, 7)},
                    // The extra character is dropped only from a text longer than 18.
                    ParseCase{"05 Apr 91  09:03:0", Date(1991, 4, 5, 0, 0, 0)},
                    ParseCase{"05 Apr 91 10:00:00x", Date(1991, 4, 5, 10, 0, 0)},
                    // A year from 2000 written with three digits loses its last digit
                    // there, and two-digit years always mean 1900 + yy.
                    ParseCase{" 5 Apr 101  9:03:07", Date(1910, 4, 5, 9, 3, 7)},
                    // A sign is part of a number; a 16-bit field keeps the low bits.
                    ParseCase{"+5 Apr 91", Date(1991, 4, 5)},
                    ParseCase{"-1 Apr 91", Date(1991, 4, 65535)},
                    ParseCase{"05 Apr -9 10:00:00", Date(1891, 4, 5, 10, 0, 0)}),
    [](const auto& c) { return tembrel::test::ValueName(c.param.text); });

INSTANTIATE_TEST_SUITE_P(StopsAtTheFirstFieldThatFails, ParseDateTextTest,
                         testing::Values(ParseCase{"05 Apr 91", Date(1991, 4, 5)},
                                         ParseCase{"05 Apr 91 10:0x:00",
                                                   Date(1991, 4, 5, 10, 0, 0)},
                                         ParseCase{"05 Apr 91 10:00", Date(1991, 4, 5, 10, 0, 0)},
                                         ParseCase{"05 Apr 91 1 :00:00", Date(1991, 4, 5)},
                                         ParseCase{"05 Apr ?? 10:00:00", Date(1900, 4, 5)},
                                         ParseCase{"05", Date(1900, 1, 5)}),
                         [](const auto& c) { return tembrel::test::ValueName(c.param.text); });

// The day takes two characters, and a blank may lead but not follow: " 5" reads, while "5 " fails.
// Since the day comes first, its failure leaves the whole preset in place, month 0 and day 0
// included.
INSTANTIATE_TEST_SUITE_P(DayThatDoesNotReadLeaves1980AndZeros, ParseDateTextTest,
                         testing::Values(ParseCase{"", Date(1980, 0, 0)},
                                         ParseCase{"5 Apr 91 10:00:00", Date(1980, 0, 0)},
                                         ParseCase{"Apr 05 91 10:00:00", Date(1980, 0, 0)},
                                         ParseCase{"   Apr 91 10:00:00", Date(1980, 0, 0)}),
                         [](const auto& c) { return tembrel::test::ValueName(c.param.text); });

// The expected months fit the offset in the joined names divided by 3, plus 1. "ebM" starts at
// offset 4 of "JanFebMar", so 4 / 3 + 1 gives 2, and "Ap" at offset 9 gives 4. Text that is not
// found counts as January.
INSTANTIATE_TEST_SUITE_P(
    MonthIsFoundInTheNamesCaseSensitively, ParseDateTextTest,
    testing::Values(ParseCase{"05 Jan 91", Date(1991, 1, 5)},
                    ParseCase{"05 Dec 91", Date(1991, 12, 5)},
                    ParseCase{"05 apr 91 10:00:00", Date(1991, 1, 5, 10, 0, 0)},
                    ParseCase{"05 JAN 91", Date(1991, 1, 5)},
                    ParseCase{"05 Xyz 91", Date(1991, 1, 5)},
                    // Any three characters that occur in the names count
                    // by where they start.
                    ParseCase{"05 ebM 91", Date(1991, 2, 5)}, ParseCase{"05 Ap", Date(1900, 4, 5)},
                    ParseCase{"05 ", Date(1900, 1, 5)}),
    [](const auto& c) { return tembrel::test::ValueName(c.param.text); });

TEST(ParseDateTextTest, ReadsBackEveryDateTextOfTheTwentiethCentury) {
  // Stays below 2000, because a three-digit year does not read back under this rule. The step of 7
  // takes 15 years, from 1900 to 1998.
  for (int year = 1900; year <= 1999; year += 7) {
    for (int month = 1; month <= 12; ++month) {
      // Days 1, 9 and 28 exist in every month, and they cover both blank-padded and full-width
      // fields.
      for (const DateTime& dt : {Date(year, month, 1, 0, 0, 0), Date(year, month, 9, 9, 9, 9),
                                 Date(year, month, 28, 23, 59, 59)}) {
        EXPECT_EQ(kBoards.ParseDateText(kBoards.FormatDateTime(dt)), dt)
            << kBoards.FormatDateTime(dt);
      }
    }
  }
}

// --- Conversions ------------------------------------------------------------

struct SecondsCase {
  DateTime dt;
  // Wider than the count itself, and used both ways: as the expected result of one conversion and
  // as the input of the other, where it is cast to EpochSeconds.
  std::int64_t seconds;
};

void PrintTo(const SecondsCase& c, std::ostream* os) {
  PrintTo(c.dt, os);
  *os << " at " << c.seconds;
}

class DateTimeToSecondsTest : public testing::TestWithParam<SecondsCase> {};

TEST_P(DateTimeToSecondsTest, CountsSecondsSince1970) {
  // A new calendar for each case, so no month table left by an earlier case can affect the result.
  // Its year rule is the default one.
  Calendar calendar;
  // Compared as signed numbers, so a count that wraps must stand in the table as a negative value.
  EXPECT_EQ(calendar.DateTimeToSeconds(GetParam().dt), GetParam().seconds);
}

// 29 February 1972 follows two common years and 31 + 28 days: 730 + 59 = 789. For 5 April 1991
// there are 21 * 365 + 5 + 94 = 7764 days, and 7764 * 86400 + 32587 = 670842187.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateTimeToSecondsTest,
    testing::Values(SecondsCase{Date(1970, 1, 1), 0}, SecondsCase{Date(1970, 1, 2), kDay},
                    SecondsCase{Date(1971, 1, 1), kCommonYear},
                    SecondsCase{Date(1972, 2, 29), 789 * kDay},
                    SecondsCase{Date(1991, 4, 5, 9, 3, 7), 670842187},
                    SecondsCase{Date(2038, 1, 19, 3, 14, 7), kMaxSeconds},
                    // A year before 1970 counts only its own months and days.
                    SecondsCase{Date(1969, 12, 31, 23, 59, 59), kCommonYear - 1},
                    // 1900 is a leap year by the rule of fours.
                    SecondsCase{Date(1900, 3, 1), 60 * kDay}),
    [](const auto& c) { return DateName(c.param.dt); });

// Fields are added up without a range check. For 1980-00-00 the ten years before give 3652 days,
// month 0 adds none and day 0 takes one off, which leaves 3651.
INSTANTIATE_TEST_SUITE_P(
    NoDates, DateTimeToSecondsTest,
    testing::Values(
        // Day 0 is the last day of the month before.
        SecondsCase{Date(1970, 2, 0), 30 * kDay},
        // The preset of a date text whose day does not read: 1979-12-31.
        SecondsCase{Date(1980, 0, 0), 3651 * kDay},
        // Month 0 counts no months; a month above 12 counts the whole year.
        SecondsCase{Date(1971, 0, 1), kCommonYear}, SecondsCase{Date(1971, 13, 1), 2 * kCommonYear},
        SecondsCase{Date(1971, 65535, 1), 2 * kCommonYear},
        // Past the limit the count wraps in 32 bits.
        SecondsCase{Date(2038, 1, 19, 3, 14, 8), std::numeric_limits<std::int32_t>::min()},
        SecondsCase{Date(1970, 1, 1, 0, 0, 65535), 65535}),
    [](const auto& c) { return DateName(c.param.dt); });

TEST(DateTimeToSecondsTest, FieldsAtTheirLargestWrapWithoutFailing) {
  // Years 1970..65534 (15891 of them leap years), the 12 months of common
  // year 65535, then 65534 days and the largest hour, minute and second.
  const std::uint64_t days = 63565ull * 365 + 15891 + 365 + 65534;
  // Summed in 64 bits, where nothing overflows. The casts in the check below then keep the low 32
  // bits and read them as signed, which is the wrap expected of the calendar.
  const std::uint64_t total = days * 86400 + 65535ull * 3600 + 65535ull * 60 + 65535;
  Calendar calendar;
  EXPECT_EQ(calendar.DateTimeToSeconds(Date(65535, 65535, 65535, 65535, 65535, 65535)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(total)));
}

class SecondsToDateTimeTest : public testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsToDateTimeTest, GivesTheDateOfTheCount) {
  Calendar calendar;
  EXPECT_EQ(calendar.SecondsToDateTime(static_cast<EpochSeconds>(GetParam().seconds)),
            GetParam().dt)
      << GetParam().seconds;
}

// Boundaries come in pairs, the last second before and the first one after: 31 * kDay - 1 is still
// 31 January, and 31 * kDay is 1 February. 29 February 1972 is day 789, so its last second is 790
// * kDay - 1.
INSTANTIATE_TEST_SUITE_P(
    Counts, SecondsToDateTimeTest,
    testing::Values(SecondsCase{Date(1970, 1, 1), 0},
                    SecondsCase{Date(1970, 1, 1, 23, 59, 59), kDay - 1},
                    SecondsCase{Date(1970, 1, 31, 23, 59, 59), 31 * kDay - 1},
                    SecondsCase{Date(1970, 2, 1), 31 * kDay},
                    SecondsCase{Date(1970, 12, 31, 23, 59, 59), kCommonYear - 1},
                    SecondsCase{Date(1971, 1, 1), kCommonYear},
                    SecondsCase{Date(1972, 1, 1), 2 * kCommonYear},
                    SecondsCase{Date(1972, 2, 29, 23, 59, 59), 790 * kDay - 1},
                    SecondsCase{Date(1991, 4, 5, 9, 3, 7), 670842187},
                    SecondsCase{Date(2038, 1, 19, 3, 14, 7), kMaxSeconds}),
    [](const auto& c) {
      return tembrel::test::ValueName("Seconds " + std::to_string(c.param.seconds));
    });

// A damaged record: one fixed mark that is no date, reads nothing outside the
// month table and shows as such.
INSTANTIATE_TEST_SUITE_P(
    NegativeCountGivesTheNoDateMark, SecondsToDateTimeTest,
    testing::Values(SecondsCase{Date(1969, 0, 0), -1}, SecondsCase{Date(1969, 0, 0), -kDay},
                    SecondsCase{Date(1969, 0, 0), -kCommonYear - 7},
                    SecondsCase{Date(1969, 0, 0), std::numeric_limits<std::int32_t>::min()}),
    [](const auto& c) {
      // Named by the count, not the date: these cases expect the same date, and DateName would
      // give them all one name, which GoogleTest rejects.
      return tembrel::test::ValueName("Seconds " + std::to_string(c.param.seconds));
    });

TEST(CalendarTest, NoDateMarkShowsAsNoDate) {
  Calendar calendar;
  EXPECT_EQ(kBoards.FormatDateTime(calendar.SecondsToDateTime(-1)), " 0 ??? 69  0:00:00");
}

TEST(CalendarTest, AgreesWithTheCivilCalendarAndRoundTripsOverTheWholeRange) {
  Calendar calendar;
  // 10737 seconds, a little under three hours, which gives about 200,000 samples. It does not
  // divide a day evenly, so the time of day drifts from sample to sample.
  constexpr std::int64_t kStride = (std::int64_t{1} << 31) / 200003;
  // A failed ASSERT leaves only the lambda, so the sweep goes on with the next sample. The lambda
  // must return void for ASSERT to compile.
  auto check = [&calendar](std::int64_t seconds) {
    const auto value = static_cast<EpochSeconds>(seconds);
    const DateTime dt = calendar.SecondsToDateTime(value);
    ASSERT_EQ(dt, CivilDate(seconds)) << seconds;
    ASSERT_EQ(calendar.DateTimeToSeconds(dt), value) << seconds;
  };
  // The counter has 64 bits because the last step goes past kMaxSeconds, which would overflow 32
  // bits.
  for (std::int64_t seconds = 7919; seconds <= kMaxSeconds; seconds += kStride) check(seconds);
  // The sweep stops at 2147483078, short of the limit, so the last two counts are checked by hand.
  check(kMaxSeconds);
  check(kMaxSeconds - 1);
}

TEST(CalendarTest, EveryYearAndMonthBoundaryTo2038) {
  // One calendar for the whole run, so the month table has to switch correctly between leap and
  // common years along the way.
  Calendar calendar;
  for (int year = 1970; year <= 2038; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      const std::int64_t start = CivilSeconds(year, month, 1);
      // Reached at February 2038, whose first second no longer fits a signed 32-bit count. January
      // still does.
      if (start > kMaxSeconds) break;
      for (std::int64_t seconds : {start - 1, start, start + 1}) {
        // Only the second before 1970 is skipped: as a negative count it would give the no-date
        // mark, not 31 December 1969.
        if (seconds < 0) continue;
        const auto value = static_cast<EpochSeconds>(seconds);
        const DateTime dt = calendar.SecondsToDateTime(value);
        EXPECT_EQ(dt, CivilDate(seconds)) << seconds;
        EXPECT_EQ(calendar.DateTimeToSeconds(dt), value) << seconds;
      }
      EXPECT_EQ(calendar.DateTimeToSeconds(Date(year, static_cast<int>(month), 1)), start);
    }
  }
}

TEST(CalendarTest, CommonYearAfterLeapYearUses28DaysForFebruary) {
  Calendar calendar;
  // Leave the table as a leap year leaves it, then work in 1973.
  EXPECT_EQ(calendar.SecondsToDateTime(790 * kDay - 1), Date(1972, 2, 29, 23, 59, 59));
  EXPECT_EQ(calendar.DateTimeToSeconds(Date(1973, 3, 1)), CivilSeconds(1973, 3, 1));

  // The result is not needed. The call is made to leave the table as a leap year sets it, this
  // time before a conversion in the other direction.
  calendar.DateTimeToSeconds(Date(1976, 2, 29));
  const auto march1973 = static_cast<EpochSeconds>(CivilSeconds(1973, 3, 1));
  EXPECT_EQ(calendar.SecondsToDateTime(march1973), Date(1973, 3, 1));

  // And back: a leap year after a common one gets its 29th of February.
  calendar.SecondsToDateTime(march1973);
  EXPECT_EQ(calendar.DateTimeToSeconds(Date(1976, 3, 1)), CivilSeconds(1976, 3, 1));
}

// --- Under the century window (/Y) -----------------------------------------

TEST(CenturyWindowTest, WritesTwoDigitYearsAndFifteenCharacterStamps) {
  const struct {
    DateTime dt;
    const char* dateText;
    const char* logStamp;
  } cases[] = {
      {Date(2026, 12, 1, 9, 3, 7), " 1 Dec 26  9:03:07", "01 Dec  9:03:07"},
      {Date(2026, 12, 22, 5, 37, 4), "22 Dec 26  5:37:04", "22 Dec  5:37:04"},
      {Date(2005, 4, 5, 23, 59, 59), " 5 Apr 05 23:59:59", "05 Apr 23:59:59"},
      {Date(2000, 1, 1), " 1 Jan 00  0:00:00", "01 Jan  0:00:00"},
      {Date(2079, 12, 31, 23, 59, 59), "31 Dec 79 23:59:59", "31 Dec 23:59:59"},
      {Date(1991, 4, 5, 9, 3, 7), " 5 Apr 91  9:03:07", "05 Apr  9:03:07"},
      // Outside the window too the year is written mod 100: no date there is
      // a call the door trusts, and the text keeps its columns.
      {Date(1969, 0, 0), " 0 ??? 69  0:00:00", "00 ???  0:00:00"},
      {Date(2106, 2, 6), " 6 Feb 06  0:00:00", "06 Feb  0:00:00"},
  };
  // The year is written mod 100 with a leading zero, so 2005 gives "05" and 2106 gives "06". With
  // two places for any year the text stays at 18 characters, where the other rule grows to 19 from
  // 2000 on.
  for (const auto& c : cases) {
    const std::string dateText = kWindow.FormatDateTime(c.dt);
    EXPECT_EQ(dateText, c.dateText);
    EXPECT_EQ(kWindow.LogTimestamp(c.dt), c.logStamp);
    EXPECT_EQ(dateText.size(), 18u);
  }
}

TEST(CenturyWindowTest, ReadsTheDateTextsYearThroughTheWindow) {
  const struct {
    const char* text;
    DateTime window;
    DateTime boards;
  } cases[] = {
      {"01 Dec 26 09:03:07", Date(2026, 12, 1, 9, 3, 7), Date(1926, 12, 1, 9, 3, 7)},
      {"15 Mar 49  10:00:00", Date(2049, 3, 15, 10, 0, 0), Date(1949, 3, 15, 10, 0, 0)},
      {"31 Dec 79 23:59:59", Date(2079, 12, 31, 23, 59, 59), Date(1979, 12, 31, 23, 59, 59)},
      {"01 Jan 80 00:00:00", Date(1980, 1, 1), Date(1980, 1, 1)},
      {"05 Apr 00 10:00:00", Date(2000, 4, 5, 10, 0, 0), Date(1900, 4, 5, 10, 0, 0)},
      {"05 Apr 99", Date(1999, 4, 5), Date(1999, 4, 5)},
      {"05 Apr  9 10:00:00", Date(2009, 4, 5, 10, 0, 0), Date(1909, 4, 5, 10, 0, 0)},
      // No year, or a signed one, is no year of this century.
      {"05 Apr ?? 10:00:00", Date(1900, 4, 5), Date(1900, 4, 5)},
      {"05 Apr -9 10:00:00", Date(1891, 4, 5, 10, 0, 0), Date(1891, 4, 5, 10, 0, 0)},
      // A day that does not read leaves the preset under both rules.
      {"5 Apr 26 10:00:00", Date(1980, 0, 0), Date(1980, 0, 0)},
  };
  // Both rules start from 1900 + yy, and the window moves 00 to 79 on by a century: 79 becomes
  // 2079 while 80 stays 1980. A signed -9 lies outside that range and gives 1891 under both.
  for (const auto& c : cases) {
    EXPECT_EQ(kWindow.ParseDateText(c.text), c.window) << c.text;
    EXPECT_EQ(kBoards.ParseDateText(c.text), c.boards) << c.text;
  }
}

TEST(CenturyWindowTest, EveryDateTextOfTheWindowReadsBack) {
  // The window's hundred years, 1980 to 2079, have distinct two-digit forms, which is why they can
  // read back. The step of 3 hits both ends.
  for (int year = 1980; year <= 2079; year += 3) {
    for (const DateTime& dt :
         {Date(year, 1, 1), Date(year, 6, 9, 9, 9, 9), Date(year, 12, 31, 23, 59, 59)}) {
      const std::string text = kWindow.FormatDateTime(dt);
      EXPECT_EQ(kWindow.ParseDateText(text), dt) << text;
    }
  }
}

// A count past 19 January 2038 is negative when read signed; under the
// window its bits are the date it was written for.
TEST(CenturyWindowTest, SecondsPast2038AreDatesNotTheNoDateMark) {
  const struct {
    // Unsigned, so that counts past the signed limit can be written directly. The cast to
    // EpochSeconds below keeps the bits and makes them negative.
    std::uint32_t bits;
    DateTime window;
  } cases[] = {
      {0, Date(1970, 1, 1)},
      {0x7FFFFFFFu, Date(2038, 1, 19, 3, 14, 7)},
      {0x80000000u, Date(2038, 1, 19, 3, 14, 8)},
      {static_cast<std::uint32_t>(CivilSeconds(2040, 2, 29) + 3600), Date(2040, 2, 29, 1, 0, 0)},
      {static_cast<std::uint32_t>(CivilSeconds(2049, 3, 15)), Date(2049, 3, 15)},
      {static_cast<std::uint32_t>(CivilSeconds(2080, 1, 1) - 1), Date(2079, 12, 31, 23, 59, 59)},
      // Every fourth year is a leap year, 2100 too: past February 2100 the
      // door's calendar runs a day behind the civil one, far beyond 2079.
      {0xFFFFFFFFu, Date(2106, 2, 6, 6, 28, 15)},
  };
  Calendar window = CalendarOf(YearRule::kCenturyWindow);
  Calendar boards;
  for (const auto& c : cases) {
    const auto value = static_cast<EpochSeconds>(c.bits);
    EXPECT_EQ(window.SecondsToDateTime(value), c.window) << c.bits;
    EXPECT_EQ(window.DateTimeToSeconds(c.window), value) << c.bits;
    // The same bits under the default rule: a negative count gives the no-date mark there, so the
    // year rule alone decides between the two readings.
    if (value < 0) {
      EXPECT_EQ(boards.SecondsToDateTime(value), Date(1969, 0, 0)) << c.bits;
    }
  }
}

TEST(CenturyWindowTest, AgreesWithTheCivilCalendarThrough2079) {
  Calendar calendar = CalendarOf(YearRule::kCenturyWindow);
  const std::int64_t end = CivilSeconds(2080, 1, 1);
  // 7000021 seconds are 81 days and 1621 seconds, so successive samples move through the year and
  // also shift by 27 minutes within the day.
  constexpr std::int64_t kStride = 1000003 * 7;
  for (std::int64_t seconds = 12345; seconds < end; seconds += kStride) {
    // Goes through 32 bits unsigned first, so the count keeps its bit pattern when it passes the
    // signed limit.
    const auto value = static_cast<EpochSeconds>(static_cast<std::uint32_t>(seconds));
    const DateTime dt = calendar.SecondsToDateTime(value);
    // Here ASSERT stands in the test body itself, so the first difference ends the test, the month
    // boundaries below included.
    ASSERT_EQ(dt, CivilDate(seconds)) << seconds;
    ASSERT_EQ(calendar.DateTimeToSeconds(dt), value) << seconds;
  }
  // Starts with the year in which the count turns negative, and checks the last second of a month
  // against the first of the next.
  for (int year = 2038; year <= 2079; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      const std::int64_t start = CivilSeconds(year, month, 1);
      for (std::int64_t seconds : {start - 1, start}) {
        const auto value = static_cast<EpochSeconds>(static_cast<std::uint32_t>(seconds));
        EXPECT_EQ(calendar.SecondsToDateTime(value), CivilDate(seconds)) << seconds;
      }
    }
  }
}

// --- The clock --------------------------------------------------------------

class FixedClock final : public platform::Timer {
 public:
  // A timer whose clock stands still at the given time. The other overrides do nothing or return a
  // fixed value, so a test depends on Now alone.
  explicit FixedClock(platform::LocalTime now) : now_(now) {}
  std::uint16_t TickCount() override { return 0; }
  void Idle() override {}
  void SleepMillis(std::uint32_t) override {}
  platform::LocalTime Now() override { return now_; }
  bool SharesProcessor() override { return false; }

 private:
  platform::LocalTime now_;
};

// The six values all differ, so two fields swapped on the way would show up.
TEST(GetNowTest, TakesEachFieldOfTheLocalClock) {
  FixedClock clock(platform::LocalTime{1991, 4, 5, 9, 3, 7});
  EXPECT_EQ(GetNow(clock), Date(1991, 4, 5, 9, 3, 7));
}

}  // namespace
}  // namespace dovian
