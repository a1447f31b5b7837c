#include "lister/last_login.h"

#include <cstdint>
#include <string>

#include "door/packed_time.h"
#include "door/platform/ascii.h"
#include "door/whole_number.h"
#include "lister/caller_record.h"
#include "lister/output.h"
#include "lister/pager.h"

namespace tembrel {
namespace {

// The longest date line the caller may type.
constexpr std::size_t kReplyMax = 255;
// The 'dd Mon yy' part of the last-log-in text.
constexpr std::size_t kShownDateLength = 9;
// Dates the caller may give: two-digit years 80 to 99, or any two-digit
// year under the century window.
constexpr std::int32_t kFirstReplyYear = 80;
constexpr std::int32_t kFirstWindowReplyYear = 0;
constexpr std::int32_t kLastReplyYear = 99;
// The first year of DOS file dates: a board cannot have recorded a call
// before it.
constexpr std::uint16_t kFirstPlausibleYear = 1980;

// The number before the first "-" of `text`, which must be at least one
// character in, read as a whole number within [low, high]; `rest` is what
// follows the "-".
bool ReadField(std::string_view text, std::int32_t low, std::int32_t high, std::int32_t& value,
               std::string_view& rest) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || dash < 1) return false;
  if (!dovian::ReadWholeNumber(text.substr(0, dash), value)) return false;
  if (value < low || value > high) return false;
  rest = text.substr(dash + 1);
  return true;
}

std::string ShownDate(const ListerState& state) {
  return state.LastLoginText().substr(0, kShownDateLength);
}

}  // namespace

bool ReadDateReply(std::string_view reply, dovian::DateTime& date, dovian::YearRule years) {
  const bool window = years == dovian::YearRule::kCenturyWindow;
  std::int32_t day = 0;
  std::int32_t month = 0;
  std::int32_t year = 0;
  std::string_view rest;
  if (!ReadField(reply, 1, 31, day, rest)) return false;
  if (!ReadField(rest, 1, 12, month, rest)) return false;
  if (!dovian::ReadWholeNumber(rest.substr(0, 2), year)) return false;
  if (year < (window ? kFirstWindowReplyYear : kFirstReplyYear) || year > kLastReplyYear) {
    return false;
  }
  // Only two characters are read, so '05-04-1991' would be 5 April 2019
  // under the window: a third digit makes the reply no two-digit year.
  // Other characters after the year are passed over, as the boards' rule
  // passes them over.
  if (window && rest.size() > 2 && dovian::platform::IsAsciiDigit(rest[2])) return false;
  date = dovian::DateTime{dovian::FullYear(year, years),
                          static_cast<std::uint16_t>(month),
                          static_cast<std::uint16_t>(day),
                          0,
                          0,
                          0};
  return true;
}

// Opus and Maximus leave a new caller's last call at 0: nothing was ever
// recorded, so every file is new to this caller.
bool IsFirstVisit(const Caller& caller) {
  return caller.lastCall.value_or(0) == 0;
}

// A year before 1980, the first year a DOS clock can hold (a damaged record,
// or a date text that did not read), or after this year (a last call in the
// future) means the record cannot be trusted to say which files are new.
bool IsWrongYear(std::uint16_t lastCallYear, std::uint16_t currentYear) {
  return lastCallYear < kFirstPlausibleYear || lastCallYear > currentYear;
}

namespace {

// Ends the run on a last call the board cannot have recorded: the message,
// the summary, the log line naming the board's file, status 3.
[[noreturn]] void WrongYear(dovian::Door& door, ListerState& state, std::string_view file) {
  // With a line end: without one the summary's first erase would blank
  // the message before the caller could read it.
  WriteLine(door, "Something was wrong in the " + std::string(file) + "...");
  EndList(door, state);
  LogLine(door, state, "!", CallerTag(state) + ": Incorrect year in " + std::string(file) + ".");
  door.runtime.Halt(3);
}

}  // namespace

void AskLastLogin(dovian::Door& door, ListerState& state) {
  // A board of today's date is checked before it is announced, so that the
  // caller is never shown a date that cannot be. Its first second, 1970,
  // is no first visit here: a board that writes it has no date to give.
  if (state.readerMode == ReaderMode::kDoorSys && state.caller.lastCall.has_value()) {
    const dovian::DateTime taken = door.calendar.SecondsToDateTime(*state.caller.lastCall);
    if (IsWrongYear(taken.year, dovian::GetNow(door.machine.timer).year)) {
      // In the colour the other modes give the same message.
      Colour(door, 15);
      WrongYear(door, state, "DOOR.SYS");
    }
  }

  Colour(door, 14);
  Write(door, "Searching for new files since ");
  Colour(door, 12);
  Write(door, "last Log-In ");
  Colour(door, 15);
  WriteLine(door, "(" + ShownDate(state) + ").");
  WriteLine(door);
  Colour(door, 15);

  // The first-visit test comes before the year test: a last call of 0 is
  // 1 January 1970, which the year test would take for a damaged record.
  if (IsFirstVisit(state.caller)) {
    WriteLine(door, "Since this is your first visit, all files are new.");
    RecordCaller(door, state, dovian::GetNow(door.machine.timer));
    EndList(door, state);
    LogLine(door, state, "+", CallerTag(state) + ": First time user.");
    door.runtime.Halt(1);
  }

  dovian::DateTime date = door.calendar.SecondsToDateTime(state.caller.lastCall.value_or(0));
  state.lastLoginPacked = dovian::PackTime(date);

  // The other modes' check, with the names they have always given,
  // whichever of their files it was.
  if (IsWrongYear(date.year, dovian::GetNow(door.machine.timer).year)) {
    WriteLine(door, "Something was wrong in the LASTUSER.BBS...");
    EndList(door, state);
    LogLine(door, state, "!", CallerTag(state) + ": Incorrect year in LASTUSE1.BBS.");
    door.runtime.Halt(3);
  }

  for (;;) {
    Write(door, "Enter Date to change [dd-mm-yy] or <CR> : ");
    const std::string reply = door.runtime.ReadLine(door.runtime.Input(), kReplyMax);
    if (door.errors.TakeIoError() > 0) door.runtime.Halt(0);
    if (reply.empty()) break;
    if (ReadDateReply(reply, date, door.calendar.Years())) {
      state.lastLoginPacked = dovian::PackTime(date);
      state.LastLoginText() = CutText(door.calendar.FormatDateTime(date), kLastLoginTextMax);
      break;
    }
  }

  Colour(door, 14);
  Write(door, "Searching for new files since ");
  Colour(door, 15);
  WriteLine(door, ShownDate(state) + ".");
  WriteLine(door);
}

}  // namespace tembrel
