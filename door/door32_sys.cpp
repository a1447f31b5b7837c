#include "door/door32_sys.h"

#include <vector>

#include "door/drop_file.h"
#include "door/whole_number.h"

namespace dovian {
namespace {

// The highest emulation that sends ANSI sequences: Avatar, RIP and MaxGfx
// terminals all take them.
constexpr std::int32_t kLastAnsiEmulation = 4;

// Line 10: a number from 1 to 4, or the word ANSI in any case (MaximusNG
// writes the words).
bool IsAnsiEmulation(std::string_view text) {
  std::int32_t emulation = 0;
  if (ReadWholeNumber(text, emulation)) return emulation >= 1 && emulation <= kLastAnsiEmulation;
  return text.size() == 4 && StartsWithNoCase(text, "ANSI");
}

// Lines 1 and 2: the descriptor of a telnet line, when the board hands one
// down. A handle that is no number is no descriptor.
std::optional<int> TelnetHandle(std::string_view commType, std::string_view handle) {
  std::int32_t type = 0;
  std::int32_t fd = -1;
  if (!ReadWholeNumber(commType, type) || type != kDoor32Telnet) return std::nullopt;
  if (!ReadWholeNumber(handle, fd) || fd < 0) return std::nullopt;
  return fd;
}

}  // namespace

bool ParseDoor32Sys(std::string_view text, Door32SysCaller& caller) {
  const std::vector<std::string_view> lines = DropFileLines(text);
  if (lines.size() < kDoor32Lines) return false;
  // Line n is lines[n - 1].
  const auto line = [&lines](std::size_t n) { return lines[n - 1]; };

  Door32SysCaller read;
  read.telnetHandle = TelnetHandle(line(kDoor32CommTypeLine), line(kDoor32HandleLine));
  read.lineRate = DropFileRate(line(kDoor32RateLine));
  // A board that keeps no real names (or a caller who gave none) leaves
  // line 6 empty; the alias is then the name the board knows.
  const std::string_view name =
      line(kDoor32RealNameLine).empty() ? line(kDoor32AliasLine) : line(kDoor32RealNameLine);
  read.name = std::string(name.substr(0, kDoor32NameMax));
  read.ansi = IsAnsiEmulation(line(kDoor32EmulationLine));
  caller = read;
  return true;
}

void ReadDoor32Sys(runtime::TextRuntime& runtime, ErrorStatus& errors, std::string_view fileName,
                   Door32SysCaller& caller) {
  std::string text;
  ReadDropFile(runtime, errors, fileName, text);
  if (errors.Value() != 0) return;
  if (!ParseDoor32Sys(text, caller)) errors.Set(ErrDoorSysForm);
}

}  // namespace dovian
