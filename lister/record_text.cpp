/*
 * Reads and rewrites a text record of dated names, one 'YYYY-MM-DD name' per line. The walk takes
 * the text in pieces cut at any point, gathers each line, and has the line reader judge it when
 * its LF arrives. Lines of other names and unreadable lines go to the output, while the caller's
 * own are dropped and one fresh line is added at the end. Lookup runs the same walk without an
 * output, so both agree on what counts as the caller's line. Feed comes first, then Finish, and
 * only then is the result complete.
 */
#include "lister/record_text.h"

#include <cstdint>
#include <string>

#include "door/platform/ascii.h"
#include "lister/stored_name.h"

namespace tembrel {
namespace {

// 'YYYY-MM-DD' and the space after it.
constexpr std::size_t kDateLength = 10;
// The first year of DOS file dates: no board has a call before it.
constexpr std::uint16_t kFirstYear = 1980;

// The digits of `text`, all of which must be digits.
bool ReadDigits(std::string_view text, std::uint16_t& value) {
  // No overflow check: the callers pass at most four digits, and 9999 fits in 16 bits.
  value = 0;
  for (const char c : text) {
    if (!dovian::platform::IsAsciiDigit(c)) return false;
    value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return true;
}

bool IsLeapYear(std::uint16_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// `month` must be 1 to 12, for it indexes the table; ReadRecordLine tests the month first in the
// same condition.
std::uint16_t DaysIn(std::uint16_t year, std::uint16_t month) {
  constexpr std::uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool After(const dovian::DateTime& a, const dovian::DateTime& b) {
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  return a.day > b.day;
}

std::string TwoDigits(std::uint16_t value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

// `day` and `name` are set only once every check has passed. `name` is a view into `line` and
// lives no longer than its text. A date equal to `today` is accepted, a later one refused.
bool ReadRecordLine(std::string_view line, dovian::DateTime today, dovian::DateTime& day,
                    std::string_view& name) {
  if (line.size() <= kDateLength + 1 || line.size() > kRecordLineMax || line[4] != '-' ||
      line[7] != '-' || line[kDateLength] != ' ') {
    return false;
  }
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfMonth = 0;
  if (!ReadDigits(line.substr(0, 4), year) || !ReadDigits(line.substr(5, 2), month) ||
      !ReadDigits(line.substr(8, 2), dayOfMonth)) {
    return false;
  }
  if (year < kFirstYear || month < 1 || month > 12 || dayOfMonth < 1 ||
      dayOfMonth > DaysIn(year, month)) {
    return false;
  }
  const dovian::DateTime read{year, month, dayOfMonth, 0, 0, 0};
  if (After(read, today)) return false;
  const std::string_view written = line.substr(kDateLength + 1);
  // A stored name never holds a control character: such a line names
  // nobody the door could look up.
  for (const char c : written) {
    // Unsigned, so that bytes from 80h up are not taken for negative values below 20h and refused.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      if (c != '\t') return false;
    }
  }
  if (MatchingName(written).empty()) return false;
  day = read;
  name = written;
  return true;
}

RecordWalk::RecordWalk(std::string_view storedName, dovian::DateTime today, std::string* out,
                       dovian::DateTime day)
    : storedName_(storedName),
      matching_(MatchingName(storedName)),
      today_(today),
      out_(out),
      day_(day) {}

void RecordWalk::Feed(std::string_view piece) {
  while (!piece.empty()) {
    started_ = true;
    const std::size_t end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    // Bounds what is held in memory, however long a line without an LF grows.
    if (!passing_ && held_.size() + part.size() > kRecordLineMax + 1) {
      // Too long for a record line (the one more is a CR before the LF):
      // it is kept as it stands, passed out as it comes.
      passing_ = true;
      if (out_ != nullptr) *out_ += held_;
      if (!held_.empty()) lastPassed_ = held_.back();
      held_.clear();
    }
    if (passing_) {
      if (out_ != nullptr) *out_ += part;
      // Remembered across pieces: the CR may end one piece and its LF start the next.
      if (!part.empty()) lastPassed_ = part.back();
    } else {
      held_ += part;
    }
    if (end == std::string_view::npos) return;
    // Only an LF ends a line here; an unfinished one waits in `held_` for the next piece.
    EndLine();
    piece.remove_prefix(end + 1);
  }
}

void RecordWalk::EndLine() {
  ++lineNumber_;
  if (passing_) {
    // Counting goes by line from 1, and only the first unreadable line's number is kept.
    if (lookUp_.unreadable++ == 0) lookUp_.firstUnreadable = lineNumber_;
    if (out_ != nullptr) *out_ += lastPassed_ == '\r' ? "\n" : "\r\n";
  } else {
    std::string_view line = held_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    dovian::DateTime day{};
    std::string_view name;
    const bool readable = ReadRecordLine(line, today_, day, name);
    // An empty matching form matches nobody. With several lines for the caller, all are dropped
    // and the last one's day stands.
    const bool caller = readable && !matching_.empty() && MatchingName(name) == matching_;
    if (!readable && lookUp_.unreadable++ == 0) lookUp_.firstUnreadable = lineNumber_;
    if (caller) {
      lookUp_.found = true;
      lookUp_.day = day;
    } else if (out_ != nullptr) {
      *out_ += line;
      *out_ += "\r\n";
    }
  }
  held_.clear();
  passing_ = false;
  started_ = false;
  lastPassed_ = 0;
}

void RecordWalk::Finish() {
  // Takes in a last line that has no LF; after a final LF nothing is pending, so no empty line is
  // added.
  if (started_) EndLine();
  if (out_ != nullptr) *out_ += RecordLine(storedName_, day_);
}

RecordLookUp FindCaller(std::string_view record, std::string_view storedName,
                        dovian::DateTime today) {
  RecordWalk walk(storedName, today);
  walk.Feed(record);
  walk.Finish();
  return walk.LookUp();
}

std::string RecordLine(std::string_view storedName, dovian::DateTime day) {
  std::string line = std::to_string(day.year);
  // Pads the year to the four digits ReadRecordLine expects: 987 becomes '0987'.
  line.insert(0, line.size() < 4 ? 4 - line.size() : 0, '0');
  line += "-" + TwoDigits(day.month) + "-" + TwoDigits(day.day) + " ";
  line += storedName;
  return line + "\r\n";
}

std::string RewriteRecord(std::string_view record, std::string_view storedName,
                          dovian::DateTime day, dovian::DateTime today) {
  std::string rewritten;
  RecordWalk walk(storedName, today, &rewritten, day);
  walk.Feed(record);
  walk.Finish();
  return rewritten;
}

}  // namespace tembrel
