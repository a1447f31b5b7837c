#include "lister/output.h"

#include <string>

#include "door/activity_log.h"
#include "lister/stored_name.h"

namespace tembrel {

void Write(dovian::Door& door, std::string_view text, dovian::runtime::CodeLocation where) {
  door.runtime.Write(door.runtime.Output(), text, dovian::runtime::IoCheck::kOn, where);
}

void WriteLine(dovian::Door& door, std::string_view text, dovian::runtime::CodeLocation where) {
  door.runtime.WriteLine(door.runtime.Output(), text, dovian::runtime::IoCheck::kOn, where);
}

void Colour(dovian::Door& door, std::uint8_t colour) {
  door.colour.SetTextColor(colour);
}

void Background(dovian::Door& door, std::uint8_t colour) {
  door.colour.SetTextBackground(colour);
}

void LogLine(dovian::Door& door, const ListerState& state, std::string_view tag,
             std::string_view text) {
  dovian::WriteLog(door.runtime, door.errors, door.machine.timer, state.logFileName, tag, text,
                   door.calendar);
  // A line the log did not take would otherwise go unsaid: the run's status
  // only shows it when a later write to the caller fails with it, and not
  // at all for the last line. The error stays where the library left it,
  // so the run ends as it would have.
  if (const std::int16_t error = door.errors.Value(); error != 0) {
    const char shown = tag.empty() ? ' ' : tag[0];
    door.machine.standardError.WriteLine("tembrel: " + state.logFileName + ": line '" + shown +
                                         "' not written: DOS error " + std::to_string(error));
  }
}

std::string CallerTag(const ListerState& state) {
  return "TEMBREL " + StoredName(state.caller.name);
}

std::string RightAligned(std::int32_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace tembrel
