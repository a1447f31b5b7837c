#include "lister/file_list_scan.h"

#include <cstdint>
#include <string>

#include "door/whole_number.h"
#include "lister/output.h"
#include "lister/pager.h"

namespace tembrel {
namespace {

using dovian::platform::IoCheck;

// Colours of the listing.
constexpr std::uint8_t kWorkingColour = 0x8F;  // blinking bright white
constexpr std::uint8_t kTitleBackground = 1;   // blue
constexpr std::uint8_t kTitleColour = 14;      // yellow

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Answered for a date field that does not read cleanly; every field that
// does is 0 to 65535.
constexpr std::int32_t kBadField = -1;

// A piece that is not two digits, read through the general conversion and
// kept to its low 16 bits as the 16-bit field it goes into keeps it. Out of
// line: the scan's hot path has no room for it.
[[gnu::noinline]] std::int32_t UnusualDateField(std::string_view piece) {
  std::int32_t value = 0;
  if (!dovian::ReadWholeNumber(piece, value)) return kBadField;
  return value & 0xFFFF;
}

// A two-character piece of the date read as a number. Two digits, as nearly
// every date of a list has them, read the same as through the general
// conversion, only without its cost on every line of a list of millions.
// (A plain number, not an optional: the compiler builds an optional in
// memory and reads it back at once, a stall on every entry.)
[[gnu::always_inline]] inline std::int32_t DateField(const char* piece) {
  if (IsDigit(piece[0]) && IsDigit(piece[1])) return (piece[0] - '0') * 10 + (piece[1] - '0');
  return UnusualDateField(std::string_view(piece, 2));
}

// EntryDate's work, inlined where the scan tests every entry, so that the
// date goes from the line to PackTime in registers: a date put together
// field by field in memory and read back whole at once is a stall on every
// entry. The line's length is checked once; the fields are then read where
// they stand, and the two date forms differ only in which field is the
// month, a choice made without a jump (lists mix both forms).
[[gnu::always_inline]] inline bool ReadEntryDate(std::string_view line, dovian::DateTime& date,
                                                 dovian::YearRule years) {
  if (line.size() < kDateStart + kDateWidth) return false;
  const char* text = line.data() + kDateStart;
  const char separator = text[2];
  if (separator != '-' && separator != '/') return false;
  const std::int32_t first = DateField(text);
  const std::int32_t second = DateField(text + 3);
  const std::int32_t year = DateField(text + 6);
  if (first == kBadField || second == kBadField || year == kBadField) return false;
  // Under the century window a year piece that is no two-digit year ('-9',
  // which the field keeps as 65527) makes no date: packed, it would land
  // inside the window and pass for a date of this century.
  if (years == dovian::YearRule::kCenturyWindow && year > 99) return false;
  // The 16-bit sum of the boards' rule wraps like the field.
  const std::uint16_t fullYear = dovian::FullYear(year, years);
  const bool monthFirst = separator == '-';
  const auto month = static_cast<std::uint16_t>(monthFirst ? first : second);
  const auto day = static_cast<std::uint16_t>(monthFirst ? second : first);
  date = dovian::DateTime{fullYear, month, day, 0, 0, 0};
  return true;
}

// IsNewEntry's work, for the scan's loop over every line.
[[gnu::always_inline]] inline bool NewEntry(std::string_view line, dovian::PackedTime threshold,
                                            dovian::YearRule years) {
  dovian::DateTime date;
  // A date outside the calendar ('13-40-91') is packed as it stands and
  // compared like any other: the list is the board's own, and the scan
  // neither corrects nor drops what the generator wrote.
  return IsEntryLine(line) && ReadEntryDate(line, date, years) &&
         dovian::PackedAtOrAfter(dovian::PackTime(date), threshold, years);
}

// CheckEntry's showing of an entry found new.
void ShowEntry(dovian::Door& door, ListerState& state, std::string_view line);

// Stays on the line while a block is read; the next line overwrites it.
void ShowWorking(dovian::Door& door) {
  Colour(door, kWorkingColour);
  Write(door, "Working...\r");
}

[[noreturn]] void IncompatibleFormat(dovian::Door& door, const ListerState& state) {
  LogLine(door, state, "!", "TEMBREL incompatible format of " + state.listFileName);
  door.runtime.Halt(255);
}

}  // namespace

bool IsEntryLine(std::string_view line) {
  return line.size() >= kEntryMinLength && line.front() != ' ' && line.front() != '-';
}

bool EntryDate(std::string_view line, dovian::DateTime& date, dovian::YearRule years) {
  return ReadEntryDate(line, date, years);
}

bool IsNewEntry(std::string_view line, dovian::PackedTime threshold, dovian::YearRule years) {
  return NewEntry(line, threshold, years);
}

void CheckEntry(dovian::Door& door, ListerState& state, std::string_view line) {
  if (NewEntry(line, state.lastLoginPacked, door.calendar.Years())) ShowEntry(door, state, line);
}

namespace {

void ShowEntry(dovian::Door& door, ListerState& state, std::string_view line) {
  Colour(door, 10);
  Write(door, std::string(line.substr(kNameStart, kNameWidth)) + "  ");
  Colour(door, 14);
  Write(door, line.substr(kSizeStart, kSizeWidth));
  Colour(door, 12);
  Write(door, std::string(line.substr(kDateStart, kDateWidth)) + "  ");
  Colour(door, 15);
  WriteLine(door, line.size() > kDescriptionStart
                      ? line.substr(kDescriptionStart, kDescriptionWidth)
                      : std::string_view());
  CountLine(door, state, true);
  ShowWorking(door);
}

}  // namespace

void ScanFileList(dovian::Door& door, ListerState& state) {
  dovian::platform::TextRuntime& runtime = door.runtime;
  // The list is read line by line through the runtime's file buffer, so the
  // scan needs the same memory for a list of any size.
  dovian::platform::TextDevice list;
  runtime.OpenTextRead(list, state.listFileName, IoCheck::kOff);
  if (door.errors.TakeIoError() != 0) {
    LogLine(door, state, "!", "TEMBREL " + state.listFileName + " not found.");
    runtime.Halt(255);
  }

  // Each line is looked at where it lies in the list's buffer, and only
  // until the next operation on the list (Eof included); `spill` holds a
  // line that did not lie whole in the buffer.
  std::string spill;
  for (;;) {
    const std::string_view line = runtime.ReadLineInPlace(list, kListLineMax, spill);
    if (door.errors.TakeIoError() != 0) IncompatibleFormat(door, state);
    if (line == HeaderLine()) break;
    if (runtime.Eof(list)) IncompatibleFormat(door, state);
  }

  for (;;) {
    const std::string title = runtime.ReadLine(list, kListLineMax);
    if (door.errors.TakeIoError() != 0) IncompatibleFormat(door, state);
    WriteLine(door);
    CountLine(door, state, false);
    Background(door, kTitleBackground);
    Colour(door, kTitleColour);
    Write(door, title);
    Background(door, 0);
    WriteLine(door);
    CountLine(door, state, false);
    WriteLine(door);
    CountLine(door, state, false);
    ShowWorking(door);

    bool atEnd = false;
    bool nextBlock = false;
    bool finalLine = false;
    do {
      const std::string_view line = runtime.ReadLineInPlace(list, kListLineMax, spill);
      // CheckEntry, with its test inline: most lines of a list are entries
      // that are not new.
      if (NewEntry(line, state.lastLoginPacked, door.calendar.Years()))
        ShowEntry(door, state, line);
      nextBlock = line == HeaderLine();
      finalLine = line == FinalLine();
      atEnd = runtime.Eof(list);
    } while (!nextBlock && !finalLine && !atEnd);

    Write(door, std::string(13, ' ') + "\r");
    if (finalLine || atEnd) break;
  }
  // The list is opened and closed within the scan; a failing close is an I/O
  // error like a failing read.
  runtime.Close(list);
}

}  // namespace tembrel
