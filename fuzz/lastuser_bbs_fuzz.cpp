// The LastUser.BBS reader over arbitrary bytes as the file: the whole read
// with its failure path, then the last-log-in text made of what it read,
// both under one year rule. The rule is bit 0 of byte 36, which the reader
// passes over: the century window when it is set.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "door/date_time.h"
#include "door/user_record.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/sim_run.h"
#include "lister/lastuser_bbs.h"
#include "lister/lister_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::SimMachine m;
  m.files.PutFile("LASTUSER.BBS", std::span<const std::uint8_t>(data, size));

  constexpr std::size_t kRuleByte = 36;
  const bool window = size > kRuleByte && (data[kRuleByte] & 1) != 0;
  tembrel::ListerState state;
  state.logFileName = "OPUS.LOG";
  dovian::UserRecord caller;
  std::string shown;
  const sim::RunResult result = fuzz::RunOnSim(m, [&](dovian::Door& door) {
    if (window) door.calendar.SetYearRule(dovian::YearRule::kCenturyWindow);
    tembrel::ReadLastUserBbs(door, state, "LastUser.BBS", caller);
    shown = door.calendar.FormatDateTime(door.calendar.SecondsToDateTime(caller.lastCall));
  });

  fuzz::Require(m.files.OpenFiles() == 0, "the user file is closed on every path");
  if (size < tembrel::kLastUserRecordSize) {
    fuzz::Require(result.exited && result.status == 2, "a short file ends the run with 2");
    fuzz::Require(m.files.Text("OPUS.LOG").ends_with("Error Reading: LastUser.BBS\r\n"),
                  "a short file is logged as an error");
    return 0;
  }
  fuzz::Require(!result.exited, "a whole record reads");
  fuzz::Require(caller.name.size() <= 36, "the name keeps to its 36 characters");
  fuzz::Require(shown.size() <= 22, "the last-log-in text keeps to its 22 characters");
  fuzz::Require(!window || shown.size() == 18, "a windowed last-log-in text has 18 characters");
  return 0;
}
