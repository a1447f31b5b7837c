#include "door/packed_time.h"

#include <gtest/gtest.h>

namespace dovian {
namespace {

DateTime Date(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
  return DateTime{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                  static_cast<std::uint16_t>(day),  static_cast<std::uint16_t>(hour),
                  static_cast<std::uint16_t>(min),  static_cast<std::uint16_t>(sec)};
}

TEST(PackTimeTest, PacksTheDosLayout) {
  EXPECT_EQ(PackTime(Date(1980, 1, 1)), 0x00210000);
  // (11 * 512 + 4 * 32 + 5) << 16 | (9 * 2048 + 3 * 32 + 7 / 2)
  EXPECT_EQ(PackTime(Date(1991, 4, 5, 9, 3, 7)), 0x16854863);
  EXPECT_EQ(PackTime(Date(1991, 4, 5, 23, 59, 59)), 0x1685BF7D);
  EXPECT_EQ(PackTime(Date(1991, 4, 5, 9, 3, 6)), PackTime(Date(1991, 4, 5, 9, 3, 7)));
}

TEST(PackTimeTest, YearsOutsideTheDosRangePackLikeAYear128Nearer) {
  EXPECT_EQ(PackTime(Date(1905, 6, 1)), PackTime(Date(2033, 6, 1)));
  EXPECT_EQ(PackTime(Date(1915, 12, 31)), PackTime(Date(2043, 12, 31)));
  EXPECT_EQ(PackTime(Date(2044, 1, 1)), PackTime(Date(1916, 1, 1)));
}

TEST(PackTimeTest, FieldsAreNotMaskedButEachHalfWrapsOnItsOwn) {
  // A month of 16 carries into the year; an hour of 32 wraps inside the low
  // half and never reaches the date.
  EXPECT_EQ(PackTime(Date(1991, 16, 0)), PackTime(Date(1992, 0, 0)));
  EXPECT_EQ(PackTime(Date(1991, 4, 5, 32, 0, 0)), PackTime(Date(1991, 4, 5, 0, 0, 0)));
  EXPECT_EQ(PackTime(Date(65535, 65535, 65535, 65535, 65535, 65535)),
            static_cast<PackedTime>(0x85DF77DFu));
}

TEST(PackTimeTest, YearsFrom1916To1979SortBefore1980) {
  const PackedTime first1980 = PackTime(Date(1980, 1, 1));
  for (int year = 1916; year < 1980; ++year) {
    EXPECT_LT(PackTime(Date(year, 12, 31, 23, 59, 59)), first1980) << year;
    EXPECT_LT(PackTime(Date(year, 12, 31)), PackTime(Date(year + 1, 1, 1))) << year;
  }
}

TEST(PackTimeTest, TwoDigitYears00To15SortAfterEveryYearFrom16To99) {
  for (int early = 1900; early <= 1915; ++early) {
    for (int later = 1916; later <= 1999; ++later) {
      EXPECT_GT(PackTime(Date(early, 1, 1)), PackTime(Date(later, 12, 31, 23, 59, 59)))
          << early << " against " << later;
    }
  }
}

// Entry dates against a caller's last call: under the boards' rule 2044 and
// later wrap below 1980, under the century window every date of 1980 to
// 2079 sorts in calendar order.
TEST(PackedAtOrAfterTest, TheWindowComparesUnsignedTheBoardsRuleSigned) {
  const struct {
    DateTime entry;
    DateTime lastCall;
    bool boards;
    bool window;
  } cases[] = {
      {Date(2043, 12, 31), Date(1990, 6, 1, 12), true, true},
      {Date(2044, 1, 1), Date(1990, 6, 1, 12), false, true},
      {Date(2079, 12, 31), Date(1990, 6, 1, 12), false, true},
      {Date(1989, 1, 1), Date(1990, 6, 1, 12), false, false},
      {Date(2043, 12, 31), Date(2049, 3, 15, 12), true, false},
      {Date(2044, 1, 1), Date(2049, 3, 15, 12), false, false},
      {Date(2049, 3, 15), Date(2049, 3, 15, 12), false, false},
      {Date(2049, 3, 16), Date(2049, 3, 15, 12), true, true},
      {Date(2079, 12, 31), Date(2049, 3, 15, 12), true, true},
      {Date(1990, 1, 1), Date(2049, 3, 15, 12), true, false},
      {Date(2026, 12, 20), Date(2026, 12, 1, 9, 3, 7), true, true},
      // The same instant is at or after itself.
      {Date(2049, 3, 15, 12), Date(2049, 3, 15, 12), true, true},
      {Date(1980, 1, 1), Date(1980, 1, 1), true, true},
  };
  for (const auto& c : cases) {
    const PackedTime entry = PackTime(c.entry);
    const PackedTime threshold = PackTime(c.lastCall);
    EXPECT_EQ(PackedAtOrAfter(entry, threshold, YearRule::kNineteenHundreds), c.boards)
        << c.entry.year << " against " << c.lastCall.year;
    EXPECT_EQ(PackedAtOrAfter(entry, threshold, YearRule::kCenturyWindow), c.window)
        << c.entry.year << " against " << c.lastCall.year;
  }
}

// Day by day through the whole window, each day's first second against the
// last second of the day before: a field spilling into its neighbour or a
// compare that wraps anywhere in the span puts some day before its eve.
TEST(PackedAtOrAfterTest, EveryDayOfTheWindowSortsAfterTheOneBefore) {
  constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr YearRule kWindow = YearRule::kCenturyWindow;
  int days = 0;
  PackedTime eveEnd = 0;
  for (int year = 1980; year <= 2079; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // Every fourth year of the span is a leap year, 2000 too.
      const int monthDays = kMonthDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
      for (int day = 1; day <= monthDays; ++day) {
        const PackedTime start = PackTime(Date(year, month, day));
        if (days++ > 0) {
          ASSERT_TRUE(PackedAtOrAfter(start, eveEnd, kWindow))
              << year << "-" << month << "-" << day;
          ASSERT_FALSE(PackedAtOrAfter(eveEnd, start, kWindow))
              << "the eve of " << year << "-" << month << "-" << day;
        }
        eveEnd = PackTime(Date(year, month, day, 23, 59, 59));
      }
    }
  }
  EXPECT_EQ(days, 36525) << "the days of 1980 to 2079";
}

}  // namespace
}  // namespace dovian
