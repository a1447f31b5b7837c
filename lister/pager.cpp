#include "lister/pager.h"

#include <cstdint>

#include "door/platform/ascii.h"
#include "lister/output.h"

namespace tembrel {
namespace {

constexpr std::uint8_t kCr = 13;
// Lines on one page between two prompts; the counter starts at 1, so the
// first page holds one line less.
constexpr std::int16_t kPageLines = 22;
// Wide enough to blank the prompt and the "Working..." line.
constexpr int kBlankWidth = 46;
// The right edge of the totals.
constexpr std::size_t kTotalWidth = 7;

// After the thanks, in bright red: the board takes over again after this,
// so the door says goodbye in a few friendly words.
constexpr std::string_view kClosingText = "Happy downloading!";

}  // namespace

std::string RepeatChar(char c, int n) {
  return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}

void CountLine(dovian::Door& door, ListerState& state, bool isFile) {
  if (isFile) ++state.filesShown;
  ++state.linesShown;
  if (state.linesShown <= kPageLines) return;

  state.linesShown = 0;
  Background(door, 0);
  Colour(door, 7);
  Write(door, "Total files displayed : ");
  Colour(door, 15);
  Write(door, RightAligned(state.filesShown, kTotalWidth) + "  ");
  Colour(door, 7);
  Write(door, "More [Y/n] : ");

  for (;;) {
    const std::uint8_t key = dovian::platform::UpperAscii(door.remote.ReadKeyAny());
    if (door.errors.TakeIoError() != 0) door.runtime.Halt(door.settings.line.carrierExitCode);
    if (key == 'Y' || key == kCr) {
      // The next line of the listing overwrites the blanked prompt.
      Write(door, "\r" + RepeatChar(' ', kBlankWidth) + "\r");
      return;
    }
    if (key == 'N') {
      EndList(door, state);
      LogLine(door, state, "+", CallerTag(state) + ": Incomplete search. Ending");
      Colour(door, 3);
      door.runtime.Halt(2);
    }
  }
}

void EndList(dovian::Door& door, ListerState& state) {
  Colour(door, 7);
  WriteLine(door, "\r" + RepeatChar(' ', kBlankWidth));
  WriteLine(door, "End list.");
  Write(door, "    Total files found : ");
  LogLine(door, state, " ",
          CallerTag(state) + ": " + std::to_string(state.filesShown) + " files found.");
  Colour(door, 15);
  WriteLine(door, RightAligned(state.filesShown, kTotalWidth));
  WriteLine(door);
  Colour(door, 10);
  Write(door, "Thanks for using ");
  Colour(door, 14);
  Write(door, "Tembrel! 1.01 ");
  Colour(door, 12);
  WriteLine(door, kClosingText);

  if (!state.skipEnterWait) {
    Colour(door, 7);
    Write(door, "Press Enter");
    // A time-out hands over a CR: it ends the wait, and its error stays
    // pending for the line end below, which ends the program with it.
    for (;;) {
      if (door.remote.ReadKeyAny() == kCr) break;
      if (door.errors.TakeIoError() > 0) break;
    }
  }
  Colour(door, 3);
  WriteLine(door);
}

}  // namespace tembrel
