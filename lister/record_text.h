// The text of the door's record of what each caller has seen: one line a
// caller, the day of the caller's last complete list and the caller's name,
//   YYYY-MM-DD name CR LF
// (a line ending in LF alone reads too). Reading and rewriting it, apart
// from the files it lives in, a piece at a time: however large the record,
// the door holds no more of it than one line and one piece of output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "door/date_time.h"

namespace tembrel {

// The longest line the door reads as a record line; a longer one is a
// sysop's, kept as it stands.
inline constexpr std::size_t kRecordLineMax = 255;

// One line of the record, without its line end: its day (at 00:00:00) and
// the name as written. False for a line the door cannot read: no date of
// that form, a day the calendar does not have, a year before 1980, a day
// after `today`, no name, a control character in the name, or more than
// kRecordLineMax characters.
bool ReadRecordLine(std::string_view line, dovian::DateTime today, dovian::DateTime& day,
                    std::string_view& name);

// What the record holds for one caller, and what of it could not be read.
struct RecordLookUp {
  bool found = false;
  dovian::DateTime day{};           // of the last line that names the caller
  std::size_t unreadable = 0;       // lines the door cannot read
  std::size_t firstUnreadable = 0;  // line number of the first of them, from 1
};

// Walks a record handed over in pieces of any size, looking one caller up
// and, when given an output, writing the record anew: every line of the
// caller left out, every other line as it stands with CR LF, and at the
// end the caller's line for `day`.
class RecordWalk {
 public:
  // Looks `storedName` (stored_name.h) up; `out`, when not null, receives
  // the new record, to be taken away by the caller as it grows.
  RecordWalk(std::string_view storedName, dovian::DateTime today, std::string* out = nullptr,
             dovian::DateTime day = {});

  void Feed(std::string_view piece);
  // The end of the record: a last line without a line end is a line too,
  // and the caller's new line is written.
  void Finish();

  const RecordLookUp& LookUp() const { return lookUp_; }

 private:
  void EndLine();

  std::string storedName_;
  std::string matching_;
  dovian::DateTime today_;
  std::string* out_;
  dovian::DateTime day_;
  RecordLookUp lookUp_;
  std::size_t lineNumber_ = 0;
  std::string held_;      // the line so far, while it may still be a record line
  bool passing_ = false;  // the line is too long: it goes out as it comes
  bool started_ = false;  // some byte of the current line has been seen
  char lastPassed_ = 0;   // the last byte passed out of a long line
};

// The whole record looked up for `storedName` at once.
RecordLookUp FindCaller(std::string_view record, std::string_view storedName,
                        dovian::DateTime today);

// The line that records `storedName` seen on `day`.
std::string RecordLine(std::string_view storedName, dovian::DateTime day);

// The whole record rewritten at once, as RecordWalk writes it.
std::string RewriteRecord(std::string_view record, std::string_view storedName,
                          dovian::DateTime day, dovian::DateTime today);

}  // namespace tembrel
