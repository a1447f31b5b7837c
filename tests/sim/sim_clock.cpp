/*
 * Virtual time is a single count, elapsed_, kept apart from the calendar moment start_ that stands
 * for elapsed 0; the local date and the tick count are worked out from their sum at each call.
 * Time moves through Advance, which AdvanceTo also uses, so the wait limit is checked there for
 * both. WaitForever throws without moving the clock.
 */
#include "tests/sim/sim_clock.h"

#include <string>

namespace sim {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// 1991-02-30 becomes February 1 plus 29 days, which is March 2.
sys_days DayOf(const dovian::platform::LocalTime& t) {
  // year_month_day normalises the month; the day is added as a count so
  // that a day past the month's end rolls over rather than being invalid.
  const std::chrono::year_month_day first{std::chrono::year{t.year}, std::chrono::month{t.month},
                                          std::chrono::day{1}};
  return sys_days{first} + days{static_cast<int>(t.day) - 1};
}

}  // namespace

SimClock::SimClock() {
  SetStart({1991, 4, 5, 9, 5, 12});
}

// elapsed_ stays as it is, so a call in mid-run shifts the local time but not the waits already
// counted.
void SimClock::SetStart(const dovian::platform::LocalTime& start) {
  start_ = DayOf(start) + std::chrono::hours{start.hour} + std::chrono::minutes{start.minute} +
           std::chrono::seconds{start.second};
}

void SimClock::Advance(Nanos step) {
  if (step.count() <= 0) return;
  // Comparing what is left, rather than the sum, keeps a huge step from overflowing. Landing
  // exactly on the limit is allowed; a step beyond it leaves the clock standing at the limit.
  if (waitLimit_ - elapsed_ < step) {
    elapsed_ = waitLimit_;
    throw WaitedTooLong(
        "the program waited past the simulated machine's limit of " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waitLimit_).count()) +
        " virtual seconds");
  }
  elapsed_ += step;
}

void SimClock::AdvanceTo(Nanos when) {
  if (when > elapsed_) Advance(when - elapsed_);
}

void SimClock::WaitForever(std::string_view what) {
  throw WaitedTooLong("the program waits for " + std::string(what) +
                      ", and nothing scripted will ever deliver it");
}

dovian::platform::LocalTime SimClock::LocalNow() const {
  const std::chrono::sys_seconds now = start_ + std::chrono::floor<std::chrono::seconds>(elapsed_);
  const sys_days day = std::chrono::floor<days>(now);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<std::chrono::seconds> time{now - day};
  return {static_cast<std::uint16_t>(static_cast<int>(date.year())),
          static_cast<std::uint16_t>(static_cast<unsigned>(date.month())),
          static_cast<std::uint16_t>(static_cast<unsigned>(date.day())),
          static_cast<std::uint16_t>(time.hours().count()),
          static_cast<std::uint16_t>(time.minutes().count()),
          static_cast<std::uint16_t>(time.seconds().count())};
}

// The count starts again from 0 at each midnight and is not cut to sixteen bits here.
std::uint32_t SimClock::TicksSinceMidnight() const {
  const std::chrono::sys_time<Nanos> now = start_ + elapsed_;
  const Nanos sinceMidnight = now - std::chrono::floor<days>(now);
  // ticks = ns * 1193180 / (65536 * 10^9); the fraction is reduced by 20 so
  // that a whole day's nanoseconds times the numerator fits in 64 bits.
  constexpr std::uint64_t kNumerator = kPitHertz / 20;                        // 59659
  constexpr std::uint64_t kDenominator = kTicksDivisor * 1'000'000'000 / 20;  // 3276800000000
  const auto ns = static_cast<std::uint64_t>(sinceMidnight.count());
  return static_cast<std::uint32_t>(ns * kNumerator / kDenominator);
}

}  // namespace sim
