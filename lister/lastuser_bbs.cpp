#include "lister/lastuser_bbs.h"

#include <array>
#include <string>

#include "door/little_endian.h"
#include "lister/output.h"

namespace tembrel {
namespace {

[[noreturn]] void ReadFailed(dovian::Door& door, const ListerState& state,
                             std::string_view fileName) {
  const std::string message = "Error Reading: " + std::string(fileName);
  // The console line is best effort: the log line and the status report the
  // failure whatever became of it.
  door.runtime.WriteLine(door.runtime.Output(), message, dovian::runtime::IoCheck::kOff);
  LogLine(door, state, "!", message);
  door.runtime.Halt(2);
}

}  // namespace

void DecodeLastUser(std::span<const std::uint8_t, kLastUserRecordSize> bytes,
                    dovian::Calendar& calendar, dovian::UserRecord& record) {
  record.name = dovian::AsciizText(bytes.subspan(kLastUserNameOffset, kLastUserNameWidth));
  record.userFlags = dovian::ReadLittle16(bytes, kLastUserFlagsOffset);
  // A date text whose day does not read gives the parser's preset (year
  // 1980, month and day 0), which converts to 31 December 1979 00:00:00.
  // Nothing is guessed in its place: the last-log-in dialogue finds that
  // year wrong and reports the damaged record instead of listing every
  // file since 1980.
  const std::string dateText =
      dovian::AsciizText(bytes.subspan(kLastUserDateOffset, kLastUserDateWidth));
  record.lastCall = calendar.DateTimeToSeconds(calendar.ParseDateText(dateText));
  record.lineRate = dovian::ReadLittle16(bytes, kLastUserRateOffset);
}

void ReadLastUserBbs(dovian::Door& door, const ListerState& state, std::string_view fileName,
                     dovian::UserRecord& record) {
  door.errors.Set(0);
  dovian::runtime::BinaryFile file;
  door.runtime.OpenBinary(file, std::string(fileName));
  if (door.errors.TakeIoError() > 0) ReadFailed(door, state, fileName);
  std::array<std::uint8_t, kLastUserRecordSize> bytes{};
  door.runtime.ReadFront(file, bytes, dovian::platform::kReadPastEnd);
  if (door.errors.TakeIoError() > 0) ReadFailed(door, state, fileName);
  // A failing close stays pending: the run sequence's check right after
  // this reader reports it like a failed read.
  door.runtime.CloseBinary(file);
  DecodeLastUser(bytes, door.calendar, record);
}

}  // namespace tembrel
