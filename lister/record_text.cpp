#include "lister/record_text.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lister/stored_name.h"

namespace tembrel {
namespace {

// 'YYYY-MM-DD' and the space after it.
constexpr std::size_t kDateLength = 10;
// The first year of DOS file dates: no board has a call before it.
constexpr std::uint16_t kFirstYear = 1980;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The digits of `text`, all of which must be digits.
bool ReadDigits(std::string_view text, std::uint16_t& value) {
  value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return true;
}

bool IsLeapYear(std::uint16_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint16_t DaysIn(std::uint16_t year, std::uint16_t month) {
  constexpr std::uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool After(const dovian::DateTime& a, const dovian::DateTime& b) {
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  return a.day > b.day;
}

// Calls `each`(line, number) for every line of `text`, without its line end
// (LF, or CR LF). A last line without a line end is a line too.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line, ++number);
  }
}

std::string TwoDigits(std::uint16_t value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

bool ReadRecordLine(std::string_view line, dovian::DateTime today, dovian::DateTime& day,
                    std::string_view& name) {
  if (line.size() <= kDateLength + 1 || line[4] != '-' || line[7] != '-' ||
      line[kDateLength] != ' ') {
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

RecordLookUp FindCaller(std::string_view record, std::string_view matchingName,
                        dovian::DateTime today) {
  RecordLookUp lookUp;
  ForEachLine(record, [&](std::string_view line, std::size_t number) {
    dovian::DateTime day{};
    std::string_view name;
    if (!ReadRecordLine(line, today, day, name)) {
      if (lookUp.unreadable++ == 0) lookUp.firstUnreadable = number;
      return;
    }
    if (MatchingName(name) != matchingName) return;
    lookUp.found = true;
    lookUp.day = day;
  });
  return lookUp;
}

std::string RecordLine(std::string_view storedName, dovian::DateTime day) {
  std::string line = std::to_string(day.year);
  line.insert(0, line.size() < 4 ? 4 - line.size() : 0, '0');
  line += "-" + TwoDigits(day.month) + "-" + TwoDigits(day.day) + " ";
  line += storedName;
  return line + "\r\n";
}

std::string RewriteRecord(std::string_view record, std::string_view storedName,
                          dovian::DateTime day, dovian::DateTime today) {
  // First the last line of every caller, then the lines in their order:
  // the ones that do not count are left out.
  struct Line {
    std::string_view text;
    std::string matching;  // empty for a line the door cannot read
  };
  std::vector<Line> lines;
  std::unordered_map<std::string_view, std::size_t> last;
  ForEachLine(record, [&](std::string_view line, std::size_t) {
    dovian::DateTime read{};
    std::string_view name;
    lines.push_back({line, ReadRecordLine(line, today, read, name) ? MatchingName(name) : ""});
  });
  last.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].matching.empty()) last[lines[i].matching] = i;
  }
  const std::string caller = MatchingName(storedName);
  std::string rewritten;
  rewritten.reserve(record.size() + storedName.size() + 16);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const bool kept =
        line.matching.empty() || (line.matching != caller && last[line.matching] == i);
    if (!kept) continue;
    rewritten += line.text;
    rewritten += "\r\n";
  }
  return rewritten + RecordLine(storedName, day);
}

}  // namespace tembrel
