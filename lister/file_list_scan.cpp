#include "lister/file_list_scan.h"

#include <cstdint>
#include <string>

#include "lister/output.h"
#include "lister/pager.h"

namespace tembrel {
namespace {

using dovian::runtime::IoCheck;

// Colours of the listing.
constexpr std::uint8_t kWorkingColour = 0x8F;  // blinking bright white
constexpr std::uint8_t kTitleBackground = 1;   // blue
constexpr std::uint8_t kTitleColour = 14;      // yellow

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

void ScanFileList(dovian::Door& door, ListerState& state) {
  dovian::runtime::TextRuntime& runtime = door.runtime;
  // The list is read line by line through the runtime's file buffer, so the
  // scan needs the same memory for a list of any size.
  dovian::runtime::TextDevice list;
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
      CheckEntry(door, state, line);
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
