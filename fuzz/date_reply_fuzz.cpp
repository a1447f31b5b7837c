// The date prompt's validation of the caller's reply, over arbitrary text,
// under the boards' year rule and under the century window.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/date_time.h"
#include "door/packed_time.h"
#include "door/year_rule.h"
#include "fuzz/fuzz_input.h"
#include "lister/last_login.h"

namespace {

// The reply under `years`; the accepted date, or `unset` when refused.
bool Check(std::string_view reply, dovian::YearRule years, dovian::DateTime& date) {
  const dovian::DateTime unset{1, 2, 3, 4, 5, 6};
  date = unset;
  if (!tembrel::ReadDateReply(reply, date, years)) {
    fuzz::Require(date == unset, "a rejected reply leaves the date alone");
    return false;
  }
  const bool window = years == dovian::YearRule::kCenturyWindow;
  fuzz::Require(date.day >= 1 && date.day <= 31, "an accepted day is 1 to 31");
  fuzz::Require(date.month >= 1 && date.month <= 12, "an accepted month is 1 to 12");
  fuzz::Require(date.year >= 1980 && date.year <= (window ? 2079 : 1999),
                window ? "a windowed year is 1980 to 2079" : "an accepted year is 80 to 99");
  fuzz::Require(date.hour == 0 && date.min == 0 && date.sec == 0, "a reply means midnight");
  fuzz::Require(window || dovian::PackTime(date) > 0, "an accepted date packs after 1980");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  dovian::DateTime boards;
  dovian::DateTime window;
  const bool byBoards = Check(reply, dovian::YearRule::kNineteenHundreds, boards);
  const bool byWindow = Check(reply, dovian::YearRule::kCenturyWindow, window);
  // A year of 80 to 99 means the same under both rules, unless a third
  // digit follows it, which the window refuses.
  if (byBoards && byWindow) fuzz::Require(boards == window, "80 to 99 mean 1980 to 1999 in both");
  return 0;
}
