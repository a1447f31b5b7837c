#include "lister/caller_readers.h"

#include <array>
#include <string>

#include "door/user_record.h"
#include "lister/caller.h"
#include "lister/command_line.h"
#include "lister/drop_files_caller.h"
#include "lister/lastuser_bbs.h"
#include "lister/output.h"

namespace tembrel {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kHighestLastUserTask = 9;

// A reader of one kind of board file. It fills `state.caller`, or leaves
// its failure in ErrorStatus (or pending) for the report below and the
// caller unchanged; it answers the name that report gives.
using CallerReader = std::string (*)(dovian::Door& door, ListerState& state);

// Opus 1.10: the record in the board's system directory. A failed close
// stays pending, and the report below gives it like a failed read.
std::string ReadOpusCaller(dovian::Door& door, ListerState& state) {
  std::string name = UserFileName(state);
  dovian::UserRecord record;
  dovian::ReadOpusUser(door.runtime, door.errors, state.systemPath + name, record);
  if (door.errors.Value() == 0) state.caller = CallerOfUserRecord(record);
  return name;
}

// Opus 1.03 and Maximus 1.02: LastUser.BBS in the current directory, whose
// reader reports its own failures.
std::string ReadLastUserCaller(dovian::Door& door, ListerState& state) {
  if (state.task > kHighestLastUserTask) {
    WriteLine(door, std::string(1, static_cast<char>(kBell)) + "Can only handle Tasks below 10");
    door.runtime.Halt(2);
  }
  std::string name = UserFileName(state);
  dovian::UserRecord record;
  ReadLastUserBbs(door, state, name, record);
  state.caller = CallerOfUserRecord(record);
  return name;
}

struct ReaderRow {
  ReaderMode mode;
  CallerReader read;
};

constexpr std::array<ReaderRow, 4> kReaders = {{
    {ReaderMode::kOpus103, ReadLastUserCaller},
    {ReaderMode::kOpus110, ReadOpusCaller},
    {ReaderMode::kMaximus102, ReadLastUserCaller},
    {ReaderMode::kDoorSys, ReadDropFiles},
}};

}  // namespace

void ReadCaller(dovian::Door& door, ListerState& state) {
  CallerReader read = ReadOpusCaller;
  for (const ReaderRow& row : kReaders) {
    if (row.mode == state.readerMode) read = row.read;
  }
  const std::string name = read(door, state);
  if (door.errors.TakeIoError() > 0) {
    WriteLine(door, "Error Reading: " + name);
    LogLine(door, state, "!", "Error Reading: " + name);
    door.runtime.Halt(2);
  }
}

}  // namespace tembrel
