// The last-log-in dialogue: tells the caller since when files count as new,
// lets the caller give another date, and sets the scan's threshold.
#pragma once

#include <string_view>

#include "door/date_time.h"
#include "door/door.h"
#include "lister/lister_state.h"

namespace tembrel {

// Reads the caller's reply 'dd-mm-yy' (day 1-31, month 1-12, year 80-99;
// only two year characters are read) into `date` at midnight. Under the
// century window the year is 0-99 through the window, and a third digit
// after it refuses the reply. False, with `date` unchanged, when the reply
// is not such a date.
bool ReadDateReply(std::string_view reply, dovian::DateTime& date, dovian::YearRule years);

// A caller whose record holds no last call (0), or whose board's file holds
// no date at all, is on a first visit.
bool IsFirstVisit(const Caller& caller);
// A last-call year before 1980 or after the current one cannot be right.
bool IsWrongYear(std::uint16_t lastCallYear, std::uint16_t currentYear);

// Runs the dialogue once, before the scan. Ends the program with status 0
// when the library reports an error after the date line was read, with 1
// on a first visit and with 3 for a last call in an impossible year.
void AskLastLogin(dovian::Door& door, ListerState& state);

}  // namespace tembrel
