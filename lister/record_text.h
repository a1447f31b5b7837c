// The text of the door's record of what each caller has seen: one line a
// caller, the day of the caller's last complete list and the caller's name,
//   YYYY-MM-DD name CR LF
// (a line ending in LF alone reads too). Reading and rewriting it, apart
// from the files it lives in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "door/date_time.h"

namespace tembrel {

// One line of the record, without its line end: its day (at 00:00:00) and
// the name as written. False for a line the door cannot read: no date of
// that form, a day the calendar does not have, a year before 1980, a day
// after `today`, no name, or a control character in the name.
bool ReadRecordLine(std::string_view line, dovian::DateTime today, dovian::DateTime& day,
                    std::string_view& name);

// What the record holds for one caller, and what of it could not be read.
struct RecordLookUp {
  bool found = false;
  dovian::DateTime day{};           // of the last line that names the caller
  std::size_t unreadable = 0;       // lines the door cannot read
  std::size_t firstUnreadable = 0;  // line number of the first of them, from 1
};

// Looks `matchingName` (stored_name.h) up in the record's text. An empty
// text is an empty record.
RecordLookUp FindCaller(std::string_view record, std::string_view matchingName,
                        dovian::DateTime today);

// The line that records `storedName` seen on `day`.
std::string RecordLine(std::string_view storedName, dovian::DateTime day);

// The record's text with `storedName` seen on `day`: every earlier line of
// the caller gone and the new one at the end, one line left for every
// other caller (the last, which is the one that counts), and every line the
// door cannot read kept as it stands. Every line ends in CR LF.
std::string RewriteRecord(std::string_view record, std::string_view storedName,
                          dovian::DateTime day, dovian::DateTime today);

}  // namespace tembrel
