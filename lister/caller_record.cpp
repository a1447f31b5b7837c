#include "lister/caller_record.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "door/platform/files.h"
#include "lister/output.h"
#include "lister/record_text.h"
#include "lister/stored_name.h"
#include "lister/sysop_note.h"

namespace tembrel {
namespace {

using dovian::platform::File;
using dovian::platform::FileLock;
using dovian::platform::FileSystem;
using dovian::platform::kFileNotFound;
using dovian::platform::kLockViolation;
using dovian::platform::kNoError;

// How long an update waits for another node's: an update takes a few
// milliseconds, so a lock held this long is held by a program that hangs,
// and the caller must not wait for it.
constexpr std::chrono::milliseconds kLockWait{10000};
// Before this year a board needs no /Y: its two-digit years all read.
constexpr std::uint16_t kLastYearOfTheBoardsRule = 1999;

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The whole file `name` into `text`; a missing file is an empty record.
std::uint16_t ReadWhole(FileSystem& files, const std::string& name, std::string& text) {
  text.clear();
  std::unique_ptr<File> file;
  const std::uint16_t opened = files.OpenRead(name, file);
  if (opened == kFileNotFound) return kNoError;
  if (opened != kNoError) return opened;
  std::uint64_t size = 0;
  std::uint16_t result = file->Size(size);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(size, 1), std::uint64_t{1} << 20)));
  for (std::size_t got = 1; result == kNoError && got > 0;) {
    result = file->Read(buffer, got);
    text.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  const std::uint16_t closed = file->Close();
  return result != kNoError ? result : closed;
}

// Writes `text` as the file `name`, whole and flushed.
std::uint16_t WriteWhole(FileSystem& files, const std::string& name, const std::string& text) {
  std::unique_ptr<File> file;
  std::uint16_t result = files.Create(name, file);
  if (result != kNoError) return result;
  std::size_t written = 0;
  result = file->Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, written);
  if (result == kNoError) result = file->Flush();
  const std::uint16_t closed = file->Close();
  return result != kNoError ? result : closed;
}

void LogRecordError(dovian::Door& door, const ListerState& state, std::uint16_t error,
                    std::string_view doing) {
  LogLine(door, state, "!",
          CallerTag(state) + ": Error " + std::to_string(error) + " " + std::string(doing) + " " +
              RecordFileName(state.listFileName, "REC") + ".");
}

// Tells the sysop, once a run, of the lines the door keeps but cannot read.
void NoteUnreadable(dovian::Door& door, ListerState& state, const RecordLookUp& lookUp) {
  if (lookUp.unreadable == 0 || state.recordNoted) return;
  state.recordNoted = true;
  const std::string record = RecordFileName(state.listFileName, "REC");
  if (lookUp.unreadable == 1) {
    SysopNote(door, record + ": line " + std::to_string(lookUp.firstUnreadable) +
                        " cannot be read; it is kept as it stands.");
  } else {
    SysopNote(door, record + ": " + std::to_string(lookUp.unreadable) +
                        " lines cannot be read (the first is line " +
                        std::to_string(lookUp.firstUnreadable) + "); they are kept as they stand.");
  }
}

}  // namespace

std::string RecordFileName(std::string_view listName, std::string_view extension) {
  const std::size_t base = listName.find_last_of("/\\:") + 1;
  const std::size_t dot = listName.rfind('.');
  std::string name(listName);
  if (dot != std::string_view::npos && dot >= base) {
    const std::string own = Upper(listName.substr(dot + 1));
    if (own != "REC" && own != "LCK" && own != "RE~") name.resize(dot);
  }
  return name + "." + std::string(extension);
}

void LookUpCaller(dovian::Door& door, ListerState& state) {
  if (!state.useRecord) return;
  const dovian::DateTime today = dovian::GetNow(door.machine.timer);
  if (door.calendar.Years() == dovian::YearRule::kNineteenHundreds &&
      today.year > kLastYearOfTheBoardsRule) {
    SysopNote(door, "the record (/R) needs /Y on a board of this century.");
  }
  const std::string name = StoredName(state.caller.name);
  if (name.empty()) return;
  std::string record;
  if (const std::uint16_t error =
          ReadWhole(door.machine.files, RecordFileName(state.listFileName, "REC"), record)) {
    LogRecordError(door, state, error, "reading");
    return;
  }
  const RecordLookUp lookUp = FindCaller(record, MatchingName(name), today);
  NoteUnreadable(door, state, lookUp);
  if (!lookUp.found) return;
  state.caller.lastCall = door.calendar.DateTimeToSeconds(lookUp.day);
  state.LastLoginText() = CutText(door.calendar.FormatDateTime(lookUp.day), kLastLoginTextMax);
}

void RecordCaller(dovian::Door& door, ListerState& state, dovian::DateTime day) {
  if (!state.useRecord) return;
  const std::string name = StoredName(state.caller.name);
  if (name.empty()) return;
  FileSystem& files = door.machine.files;
  std::unique_ptr<FileLock> lock;
  if (const std::uint16_t error =
          files.LockExclusive(RecordFileName(state.listFileName, "LCK"), kLockWait, lock)) {
    LogRecordError(door, state, error, error == kLockViolation ? "(locked) writing" : "writing");
    return;
  }
  const std::string recordName = RecordFileName(state.listFileName, "REC");
  const std::string besideName = RecordFileName(state.listFileName, "RE~");
  std::string record;
  std::uint16_t error = ReadWhole(files, recordName, record);
  if (error != kNoError) {
    LogRecordError(door, state, error, "reading");
    return;
  }
  const dovian::DateTime today = dovian::GetNow(door.machine.timer);
  NoteUnreadable(door, state, FindCaller(record, {}, today));
  error = WriteWhole(files, besideName, RewriteRecord(record, name, day, today));
  if (error == kNoError) error = files.Rename(besideName, recordName);
  if (error != kNoError) LogRecordError(door, state, error, "writing");
}

}  // namespace tembrel
