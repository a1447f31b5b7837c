#include "door/door_sys.h"

#include <vector>

#include "door/drop_file.h"
#include "door/platform/ascii.h"

namespace dovian {
namespace {

// The run of digits at the front of `text`, taken off it; its value in
// `value` (no run here is longer than five digits, so nothing overflows).
std::size_t TakeDigits(std::string_view& text, std::size_t most, std::int32_t& value) {
  std::size_t count = 0;
  value = 0;
  while (count < text.size() && count < most && platform::IsAsciiDigit(text[count])) {
    value = value * 10 + (text[count] - '0');
    ++count;
  }
  text.remove_prefix(count);
  return count;
}

// Line 1: 'COMn:' in any case. Boards differ in whether they write the
// colon, so a line without it reads the same; anything else (a board that
// writes "TELNET" or nothing there) names no port, and the door's own
// configuration stays in force rather than the run being refused.
void ReadPortLine(std::string_view text, DoorSysCaller& caller) {
  caller.portKind = DoorSysPort::kNotGiven;
  if (!StartsWithNoCase(text, "COM")) return;
  text.remove_prefix(3);
  if (!text.empty() && text.back() == ':') text.remove_suffix(1);
  std::int32_t n = 0;
  // Port numbers are 16 bits: COM1 to COM65536.
  if (text.empty() || TakeDigits(text, 5, n) == 0 || !text.empty() || n > 65536) return;
  if (n == 0) {
    caller.portKind = DoorSysPort::kCom0;
    return;
  }
  caller.portKind = DoorSysPort::kCom;
  caller.port = static_cast<std::uint16_t>(n - 1);
}

// A date that reads has its year after the second separator, and blanks
// only after the year: two characters are a two-digit year.
bool YearHasTwoDigits(std::string_view date) {
  const std::size_t end = date.find_last_not_of(" \t");
  const std::size_t separator = date.find_last_of("/-");
  return end != std::string_view::npos && separator != std::string_view::npos &&
         end - separator == 2;
}

}  // namespace

bool ReadDoorSysDate(std::string_view text, YearRule years, DateTime& date) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t year = 0;
  if (TakeDigits(text, 2, month) == 0 || text.empty()) return false;
  const char separator = text.front();
  if (separator != '/' && separator != '-') return false;
  text.remove_prefix(1);
  if (TakeDigits(text, 2, day) == 0 || text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  const std::size_t yearDigits = TakeDigits(text, 4, year);
  if ((yearDigits != 2 && yearDigits != 4) || !text.empty()) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  const std::uint16_t fullYear =
      yearDigits == 2 ? FullYear(year, years) : static_cast<std::uint16_t>(year);
  date = DateTime{
      fullYear, static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(day), 0, 0, 0};
  return true;
}

DoorSysFault ParseDoorSys(std::string_view text, YearRule years, DoorSysCaller& caller) {
  const std::vector<std::string_view> lines = DropFileLines(text);
  if (lines.size() < kDoorSysGraphicsLine) return DoorSysFault::kTooShort;
  // Line n is lines[n - 1].
  const auto line = [&lines](std::size_t n) { return lines[n - 1]; };

  DoorSysCaller read;
  ReadPortLine(line(kDoorSysPortLine), read);
  read.lineRate = DropFileRate(line(kDoorSysRateLine));
  read.name = std::string(line(kDoorSysNameLine).substr(0, kDoorSysNameMax));
  read.ansi = line(kDoorSysGraphicsLine) == "GR";

  // The last new-files scan is the better threshold for a door that lists
  // new files; a board that leaves it empty or damaged still has line 17.
  read.fromNewFilesScan = lines.size() >= kDoorSysNewFilesScanLine &&
                          ReadDoorSysDate(line(kDoorSysNewFilesScanLine), years, read.lastLogIn);
  if (!read.fromNewFilesScan &&
      !ReadDoorSysDate(line(kDoorSysLastCallLine), years, read.lastLogIn)) {
    return DoorSysFault::kNoDate;
  }
  read.twoDigitYear = YearHasTwoDigits(
      line(read.fromNewFilesScan ? kDoorSysNewFilesScanLine : kDoorSysLastCallLine));
  caller = read;
  return DoorSysFault::kNone;
}

void ReadDoorSys(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                 YearRule years, DoorSysCaller& caller) {
  std::string text;
  ReadDropFile(runtime, errors, fileName, text);
  if (errors.Value() != 0) return;
  if (ParseDoorSys(text, years, caller) != DoorSysFault::kNone) errors.Set(ErrDoorSysForm);
}

}  // namespace dovian
