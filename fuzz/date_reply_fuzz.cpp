// The date prompt's validation of the caller's reply, over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/date_time.h"
#include "door/packed_time.h"
#include "fuzz/fuzz_input.h"
#include "lister/last_login.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const dovian::DateTime unset{1, 2, 3, 4, 5, 6};
  dovian::DateTime date = unset;
  if (!tembrel::ReadDateReply(reply, date)) {
    fuzz::Require(date == unset, "a rejected reply leaves the date alone");
    return 0;
  }
  fuzz::Require(date.day >= 1 && date.day <= 31, "an accepted day is 1 to 31");
  fuzz::Require(date.month >= 1 && date.month <= 12, "an accepted month is 1 to 12");
  fuzz::Require(date.year >= 1980 && date.year <= 1999, "an accepted year is 80 to 99");
  fuzz::Require(date.hour == 0 && date.min == 0 && date.sec == 0, "a reply means midnight");
  fuzz::Require(dovian::PackTime(date) > 0, "an accepted date packs after 1980");
  return 0;
}
