// The date texts and the whole-number reading over arbitrary text. Input: 4
// bytes of seconds (little-endian), then the text. The text is read as a
// date and as a number; the seconds go round the calendar and back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/date_time.h"
#include "door/packed_time.h"
#include "door/whole_number.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto seconds = static_cast<dovian::EpochSeconds>(input.Long());
  const std::string_view text = input.RestText();
  dovian::Calendar calendar;
  dovian::Calendar window;
  window.SetYearRule(dovian::YearRule::kCenturyWindow);

  // Whatever the text, the date it reads as converts, packs and shows.
  const dovian::DateTime parsed = calendar.ParseDateText(text);
  const dovian::EpochSeconds parsedSeconds = calendar.DateTimeToSeconds(parsed);
  static_cast<void>(dovian::PackTime(parsed));
  static_cast<void>(calendar.FormatDateTime(calendar.SecondsToDateTime(parsedSeconds)));
  static_cast<void>(calendar.FormatDateTime(parsed));

  // A number that reads is the number its own decimal text reads as; one
  // that does not read is 0.
  std::int32_t value = -1;
  if (dovian::ReadWholeNumber(text, value)) {
    std::int32_t again = -1;
    fuzz::Require(dovian::ReadWholeNumber(std::to_string(value), again) && again == value,
                  "a number read reads again from its decimal text");
  } else {
    fuzz::Require(value == 0, "a text that is no number reads as 0");
  }

  // Seconds from 1970 on go to a date and back unchanged, and the date's
  // text (years 1970-1999 keep the two-digit form) reads back as the date.
  if (seconds >= 0) {
    const dovian::DateTime dt = calendar.SecondsToDateTime(seconds);
    fuzz::Require(calendar.DateTimeToSeconds(dt) == seconds, "seconds go round the calendar");
    fuzz::Require(dt.month >= 1 && dt.month <= 12 && dt.day >= 1 && dt.day <= 31,
                  "a date from seconds is a calendar date");
    const std::string shown = calendar.FormatDateTime(dt);
    fuzz::Require(shown.size() <= 22, "a date text keeps to its 22 characters");
    if (dt.year < 2000) {
      fuzz::Require(calendar.ParseDateText(shown) == dt, "a date text reads back as its date");
    }
  }

  // Under the century window every 32-bit count is a date and back, and a
  // date of 1980 to 2079 reads back from its two-digit text.
  const dovian::DateTime dt = window.SecondsToDateTime(seconds);
  fuzz::Require(window.DateTimeToSeconds(dt) == seconds, "seconds go round the window");
  const std::string shown = window.FormatDateTime(dt);
  fuzz::Require(shown.size() == 18, "a windowed date text has 18 characters");
  fuzz::Require(window.LogTimestamp(dt).size() == 15, "a windowed stamp has 15");
  if (dt.year >= 1980 && dt.year <= 2079) {
    fuzz::Require(window.ParseDateText(shown) == dt, "a windowed text reads back");
  }
  static_cast<void>(window.ParseDateText(text));
  return 0;
}
