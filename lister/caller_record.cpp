#include "lister/caller_record.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "door/platform/ascii.h"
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

// Pieces of the record in which it is read and written: large enough that
// a record of 100,000 callers takes some fifty system calls each way, small
// enough that the door's memory does not grow with the record.
constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

// Feeds the record `name` to `walk`, piece by piece; a missing file is an
// empty record. `pieceRead` is called after each piece (to write out what
// the walk made of it).
template <typename AfterPiece>
std::uint16_t WalkRecord(FileSystem& files, const std::string& name, RecordWalk& walk,
                         AfterPiece pieceRead) {
  std::unique_ptr<File> file;
  const std::uint16_t opened = files.OpenRead(name, file);
  if (opened == kFileNotFound) {
    walk.Finish();
    return pieceRead();
  }
  if (opened != kNoError) return opened;
  std::vector<std::uint8_t> buffer(kPieceSize);
  std::uint16_t result = kNoError;
  for (std::size_t got = 1; result == kNoError && got > 0;) {
    result = file->Read(buffer, got);
    if (result != kNoError) break;
    walk.Feed({reinterpret_cast<const char*>(buffer.data()), got});
    if (got == 0) walk.Finish();
    result = pieceRead();
  }
  const std::uint16_t closed = file->Close();
  return result != kNoError ? result : closed;
}

std::uint16_t WriteText(File& file, std::string& text) {
  std::size_t written = 0;
  const std::uint16_t result =
      file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, written);
  text.clear();
  return result;
}

// Writes the record with the caller seen on `day` as the file `besideName`,
// whole and flushed.
std::uint16_t WriteBeside(FileSystem& files, const std::string& recordName,
                          const std::string& besideName, std::string_view storedName,
                          dovian::DateTime day, dovian::DateTime today, RecordLookUp& lookUp,
                          bool& reading) {
  std::unique_ptr<File> beside;
  std::uint16_t result = files.Create(besideName, beside);
  if (result != kNoError) return result;
  std::string out;
  out.reserve(2 * kPieceSize);
  RecordWalk walk(storedName, today, &out, day);
  std::uint16_t written = kNoError;
  result = WalkRecord(files, recordName, walk, [&] {
    if (out.size() >= kPieceSize) written = WriteText(*beside, out);
    return written;
  });
  reading = result != kNoError && written == kNoError;
  if (result == kNoError && !out.empty()) result = WriteText(*beside, out);
  if (result == kNoError) result = beside->Flush();
  const std::uint16_t closed = beside->Close();
  lookUp = walk.LookUp();
  return result != kNoError ? result : closed;
}

// One line a run: a record that could not be read at the start is not
// written either (RecordCaller), so the sysop reads of it once.
void LogRecordError(dovian::Door& door, ListerState& state, std::uint16_t error,
                    std::string_view doing) {
  state.recordFailed = true;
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
    const std::string own = dovian::platform::UpperAscii(listName.substr(dot + 1));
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
  RecordWalk walk(name, today);
  if (const std::uint16_t error =
          WalkRecord(door.machine.files, RecordFileName(state.listFileName, "REC"), walk,
                     [] { return std::uint16_t{kNoError}; })) {
    LogRecordError(door, state, error, "reading");
    return;
  }
  const RecordLookUp& lookUp = walk.LookUp();
  NoteUnreadable(door, state, lookUp);
  if (!lookUp.found) return;
  state.caller.lastCall = door.calendar.DateTimeToSeconds(lookUp.day);
  state.LastLoginText() = CutText(door.calendar.FormatDateTime(lookUp.day), kLastLoginTextMax);
}

void RecordCaller(dovian::Door& door, ListerState& state, dovian::DateTime day) {
  // A record the look-up could not read may be one the update cannot read
  // either: it is left alone.
  if (!state.useRecord || state.recordFailed) return;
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
  RecordLookUp lookUp;
  bool reading = false;
  std::uint16_t error = WriteBeside(files, recordName, besideName, name, day,
                                    dovian::GetNow(door.machine.timer), lookUp, reading);
  NoteUnreadable(door, state, lookUp);
  // The old record stays in place unless the new one was written whole.
  if (error == kNoError) error = files.Rename(besideName, recordName);
  if (error != kNoError) LogRecordError(door, state, error, reading ? "reading" : "writing");
}

}  // namespace tembrel
