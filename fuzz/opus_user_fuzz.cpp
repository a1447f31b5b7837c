// The Opus 1.10 user-file reader over arbitrary bytes as the file, then the
// last-log-in text the program makes of the record's last call. The year
// rule is bit 0 of byte 240, which the reader passes over: the century
// window when it is set.
#include <cstddef>
#include <cstdint>
#include <span>

#include "door/date_time.h"
#include "door/door.h"
#include "door/user_record.h"
#include "fuzz/fuzz_input.h"
#include "tests/sim/sim_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::SimMachine m;
  m.files.PutFile("C:\\OPUS\\LASTUS00.DAT", std::span<const std::uint8_t>(data, size));
  dovian::Door door(m.Machine());
  constexpr std::size_t kRuleByte = 240;
  const bool window = size > kRuleByte && (data[kRuleByte] & 1) != 0;
  if (window) door.calendar.SetYearRule(dovian::YearRule::kCenturyWindow);

  dovian::UserRecord record;
  dovian::ReadOpusUser(door.runtime, door.errors, "C:\\OPUS\\LastUs00.DAT", record);
  const std::int16_t error = door.errors.TakeIoError();

  fuzz::Require(m.files.OpenFiles() == 0, "the user file is closed on every path");
  if (size < dovian::kOpusUserRecordSize) {
    fuzz::Require(error != 0, "a file shorter than one record fails");
    fuzz::Require(record == dovian::UserRecord{}, "a failed read leaves the record alone");
    return 0;
  }
  fuzz::Require(error == 0, "a whole record reads");
  fuzz::Require(record.name.size() <= 36, "the name keeps to its 36 characters");
  fuzz::Require(record.dateText.size() <= 24, "the date text keeps to its 24 characters");

  const std::string shown =
      door.calendar.FormatDateTime(door.calendar.SecondsToDateTime(record.lastCall));
  fuzz::Require(shown.size() <= 22, "the last-log-in text keeps to its 22 characters");
  fuzz::Require(!window || shown.size() == 18, "a windowed last-log-in text has 18 characters");
  return 0;
}
