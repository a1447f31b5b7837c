/*
 * Drives the simulated file system through its public calls and checks the answer codes, the
 * resulting bytes and the passing of virtual time. The first fixture starts with one eight-byte
 * file and covers names, opens, writes, injected faults and a full disk; the second adds a clock
 * and covers exclusive locks and renames. Faults are set before the calls they hit, because
 * counting starts when they are set. The stored contents are then looked at directly, to show what
 * a failed call left behind.
 */
#include "tests/sim/sim_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "door/runtime/text_runtime.h"
#include "tests/sim/sim_console.h"
#include "tests/sim/sim_process.h"

namespace sim {
namespace {

using dovian::platform::File;

// The result points into the storage of `text` and copies nothing, so it is good only while that
// text lives; the calls here use it at once.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The test framework builds a new fixture for every test, so faults, call counts and file changes
// never carry over from one test to the next.
class SimFilesTest : public ::testing::Test {
 protected:
  SimFilesTest() { files.PutFile("C:\\OPUS\\USER.DAT", "abcdefgh"); }

  // Writes `text`; `written` says how much of it went out.
  std::uint16_t Write(File& open, std::string_view text) {
    return open.Write(Bytes(text), written);
  }

  // Reads from the current position to the end. The three-byte buffer is smaller than the
  // fixture's file on purpose of the loop: "abcdefgh" comes as 3, 3 and 2 bytes, then 0 ends it.
  // An error also ends the loop, and what was read until then is returned.
  std::string ReadAll(File& open) {
    std::array<std::uint8_t, 3> buffer{};
    std::string all;
    std::size_t got = 0;
    while (open.Read(buffer, got) == 0 && got > 0)
      all.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    return all;
  }

  // Declared before `file`, since members are destroyed in reverse order and an open file must not
  // outlive its file system.
  SimFileSystem files;
  std::unique_ptr<File> file;
  std::size_t written = 0;
};

TEST_F(SimFilesTest, NamesAreDosNames) {
  // Gives the relative names below a directory other than the root: "files.lst" lands in C:\BBS,
  // and ".." climbs from there to the root. "D:log" does not use it, as it belongs to another
  // drive.
  files.SetCurrentDirectory("c:\\bbs");
  struct Case {
    const char* name;
    const char* canonical;
  };
  const Case cases[] = {
      {"c:/opus/User.dat", "C:\\OPUS\\USER.DAT"},
      {"\\OPUS\\.\\X\\..\\USER.DAT", "C:\\OPUS\\USER.DAT"},
      {"files.lst", "C:\\BBS\\FILES.LST"},
      {"..\\opus\\bbs.prm", "C:\\OPUS\\BBS.PRM"},
      {"D:log", "D:\\LOG"},
      {"/tmp/x", "C:\\TMP\\X"},
  };
  for (const Case& c : cases) EXPECT_EQ(files.Canonical(c.name), c.canonical) << c.name;

  EXPECT_EQ(files.OpenRead("c:/opus/user.DAT", file), 0);
  EXPECT_EQ(ReadAll(*file), "abcdefgh");
}

TEST_F(SimFilesTest, MissingFileDirectoryAndDirectoryItselfGiveDosErrors) {
  // The missing part decides the answer: with C:\OPUS there only the file is missing, which is 2;
  // without C:\MAX the path itself fails, which is 3, even for Create.
  EXPECT_EQ(files.OpenRead("C:\\OPUS\\NONE.DAT", file), 2);
  EXPECT_EQ(files.OpenRead("C:\\MAX\\USER.DAT", file), 3);
  EXPECT_EQ(files.Create("C:\\MAX\\NEW.LOG", file), 3);
  EXPECT_EQ(files.OpenRead("C:\\OPUS", file), 5);
  EXPECT_EQ(files.OpenRead("", file), 2);
  EXPECT_EQ(file, nullptr);
  // The same Create that answered 3 succeeds once the directory exists, so Create does not make
  // directories itself.
  files.AddDirectory("C:\\MAX");
  EXPECT_EQ(files.Create("C:\\MAX\\NEW.LOG", file), 0);
  EXPECT_TRUE(files.Exists("c:\\max\\new.log"));
}

TEST_F(SimFilesTest, WritesAreVisibleAtOnceAndReadOnlyOpensRefuseThem) {
  ASSERT_EQ(files.OpenWrite("C:\\OPUS\\USER.DAT", file), 0);
  // Position 8 is just past the last byte, so the write makes the file longer instead of replacing
  // anything.
  EXPECT_EQ(file->Seek(8), 0);
  EXPECT_EQ(Write(*file, "XY"), 0);
  EXPECT_EQ(files.Text("C:\\OPUS\\USER.DAT"), "abcdefghXY");
  // Truncate cuts at the current position, so seeking to 3 first leaves "abc".
  EXPECT_EQ(file->Seek(3), 0);
  EXPECT_EQ(file->Truncate(), 0);
  EXPECT_EQ(files.Text("C:\\OPUS\\USER.DAT"), "abc");
  EXPECT_EQ(files.OpenFiles(), 1);
  EXPECT_EQ(file->Close(), 0);
  // A second Close answers 103 and must not lower the count of open files again.
  EXPECT_EQ(file->Close(), 103);
  EXPECT_EQ(files.OpenFiles(), 0);

  // A file opened for reading refuses at the write, not at the open, and leaves the contents
  // alone.
  ASSERT_EQ(files.OpenRead("C:\\OPUS\\USER.DAT", file), 0);
  EXPECT_EQ(Write(*file, "Z"), 5);
  EXPECT_EQ(files.Text("C:\\OPUS\\USER.DAT"), "abc");

  files.SetReadOnly("C:\\OPUS\\USER.DAT");
  EXPECT_EQ(files.OpenWrite("C:\\OPUS\\USER.DAT", file), 5);
  EXPECT_EQ(files.Create("C:\\OPUS\\USER.DAT", file), 5);
}

TEST_F(SimFilesTest, FaultOnTheSecondReadHitsTheSecondReadOnly) {
  files.PutFile("C:\\OPUS\\OTHER.DAT", "zz");
  // The count belongs to this file and starts here. The first read gives "ab", the second fails
  // with 100, and the third gives "cd" from the position where the first one stopped.
  files.FailNth(FileOp::kRead, "c:/opus/user.dat", 2, 100);
  std::unique_ptr<File> other;
  ASSERT_EQ(files.OpenRead("C:\\OPUS\\OTHER.DAT", other), 0);
  ASSERT_EQ(files.OpenRead("C:\\OPUS\\USER.DAT", file), 0);
  std::array<std::uint8_t, 2> buffer{};
  std::size_t got = 0;

  EXPECT_EQ(other->Read(buffer, got), 0);  // another file's reads do not count
  EXPECT_EQ(file->Read(buffer, got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(file->Read(buffer, got), 100);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file->Read(buffer, got), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "cd");  // the failed read moved nothing
  // The failed read is counted too, while the read of the other file is not.
  EXPECT_EQ(files.CountCalls(FileOp::kRead, "C:\\OPUS\\USER.DAT"), 3);
}

TEST_F(SimFilesTest, FaultsOnAnyFileAndFromTheNthOn) {
  files.FailFrom(FileOp::kOpenRead, "", 2, 4);
  EXPECT_EQ(files.OpenRead("C:\\OPUS\\USER.DAT", file), 0);
  EXPECT_EQ(files.OpenRead("C:\\OPUS\\USER.DAT", file), 4);
  // The missing file answers the injected 4 and not 2, so a fault comes before the lookup of the
  // name.
  EXPECT_EQ(files.OpenRead("C:\\OPUS\\NONE.DAT", file), 4);
  // The first open had put a file here; a failed open clears the pointer instead of leaving the
  // old file in it.
  EXPECT_EQ(file, nullptr);

  files.FailNth(FileOp::kClose, "", 1, 101);
  files.FailNth(FileOp::kCreate, "", 1, 0);  // a zero error injects nothing
  ASSERT_EQ(files.Create("C:\\NEW.TXT", file), 0);
  EXPECT_EQ(file->Close(), 101);
  EXPECT_EQ(files.OpenFiles(), 0);  // the handle is freed in any case
}

TEST_F(SimFilesTest, CreateNewMakesOnlyAMissingFileAndAnotherProgramCanMakeItFirst) {
  EXPECT_EQ(files.CreateNew("C:\\OPUS\\USER.DAT", file), dovian::platform::kFileExists);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(files.Text("C:\\OPUS\\USER.DAT"), "abcdefgh");

  ASSERT_EQ(files.CreateNew("C:\\OPUS\\NEW.LOG", file), 0);
  EXPECT_EQ(Write(*file, "one"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(files.Text("C:\\OPUS\\NEW.LOG"), "one");

  // Only scripts the event. The file appears inside the next CreateNew of that name, which then
  // finds it and keeps its contents.
  files.CreatedElsewhereBeforeCreateNew("c:\\opus\\other.log", "theirs");
  EXPECT_FALSE(files.Exists("C:\\OPUS\\OTHER.LOG")) << "made only at the next CreateNew";
  EXPECT_EQ(files.CreateNew("C:\\OPUS\\OTHER.LOG", file), dovian::platform::kFileExists);
  EXPECT_EQ(files.Text("C:\\OPUS\\OTHER.LOG"), "theirs");
  // One call for each of the three names; the two that were refused count as well.
  EXPECT_EQ(files.CountCalls(FileOp::kCreateNew), 3);
}

TEST_F(SimFilesTest, FullDiskWritesWhatFitsAndAnswers101) {
  // Only growth uses up the 5 bytes. The first eight bytes overwrite, "123" leaves room for 2, and
  // "4567" gets "45" out before answering 101. After that not even one byte fits.
  files.DiskFullAfter(5);
  ASSERT_EQ(files.OpenWrite("C:\\OPUS\\USER.DAT", file), 0);
  EXPECT_EQ(Write(*file, "ABCDEFGH"), 0);  // overwriting takes no space
  EXPECT_EQ(Write(*file, "123"), 0);
  EXPECT_EQ(Write(*file, "4567"), 101);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(files.Text("C:\\OPUS\\USER.DAT"), "ABCDEFGH12345");
  EXPECT_EQ(Write(*file, "8"), 101);
}

TEST_F(SimFilesTest, TextRuntimeAppendsToASimulatedFile) {
  // The old log ends in the DOS end-of-file character 1A. The append must write over it, or the
  // new line would stand behind the mark; the expected text below therefore has no 1A left.
  files.PutFile("C:\\OPUS\\OPUS.LOG", std::string("old\r\n\x1A", 6));
  SimConsole console;
  SimProcess process;
  dovian::runtime::TextRuntime runtime(files, console, process);
  dovian::runtime::TextDevice log;
  runtime.OpenTextAppend(log, "opus.log", dovian::runtime::IoCheck::kOff);
  EXPECT_EQ(runtime.TakeIoResult(), 2);  // the current directory is the root

  // With the full path the existing log is found. Closing the device must also free the file
  // beneath it, which the count at the end checks.
  runtime.OpenTextAppend(log, "c:\\opus\\opus.log", dovian::runtime::IoCheck::kOff);
  ASSERT_EQ(runtime.TakeIoResult(), 0);
  runtime.WriteLine(log, "new", dovian::runtime::IoCheck::kOff);
  runtime.Close(log, dovian::runtime::IoCheck::kOff);
  EXPECT_EQ(files.Text("C:\\OPUS\\OPUS.LOG"), "old\r\nnew\r\n");
  EXPECT_EQ(files.OpenFiles(), 0);
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

using namespace std::chrono_literals;
using dovian::platform::FileLock;

class SimLockFilesTest : public ::testing::Test {
 protected:
  // The file system keeps a pointer to this clock, so the clock is declared first and destroyed
  // last.
  SimClock clock;
  SimFileSystem files{&clock};
  std::unique_ptr<FileLock> lock;
};

TEST_F(SimLockFilesTest, ALockIsMadeTakenAndLetGoWithoutTimePassing) {
  EXPECT_EQ(files.LockExclusive("FILES.LCK", 10s, lock), 0);
  EXPECT_TRUE(files.Exists("FILES.LCK"));
  EXPECT_TRUE(files.LockHeld("files.lck"));
  // Destroying the lock object is what releases the lock; the lock file itself needs no removal.
  lock.reset();
  EXPECT_FALSE(files.LockHeld("FILES.LCK"));
  EXPECT_EQ(clock.Elapsed(), Nanos{0});
}

TEST_F(SimLockFilesTest, ALockHeldElsewhereIsWaitedForOnTheVirtualClockUpToTheLimit) {
  files.HoldLockFile("FILES.LCK", 3s);
  EXPECT_EQ(files.LockExclusive("FILES.LCK", 10s, lock), 0);
  EXPECT_EQ(clock.Elapsed(), Nanos{3s});
  // The program's own lock has to go first, or the next wait would be for that one and not for the
  // other program's.
  lock.reset();

  files.HoldLockFile("FILES.LCK", Nanos::max());
  EXPECT_EQ(files.LockExclusive("FILES.LCK", 10s, lock), dovian::platform::kLockViolation);
  EXPECT_EQ(lock, nullptr);
  // The 3 seconds of the first wait plus the full limit of 10 seconds for the second, which never
  // got the lock.
  EXPECT_EQ(clock.Elapsed(), Nanos{13s});
}

TEST_F(SimLockFilesTest, ALockTheProgramHoldsIsNotTakenTwice) {
  ASSERT_EQ(files.LockExclusive("FILES.LCK", 10s, lock), 0);
  std::unique_ptr<FileLock> second;
  // The first lock is still alive in `lock`, so asking through a second pointer does not share it
  // and fails once its limit has passed.
  EXPECT_EQ(files.LockExclusive("FILES.LCK", 1s, second), dovian::platform::kLockViolation);
}

TEST_F(SimLockFilesTest, ALockFileInAMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(files.LockExclusive("C:\\NONE\\FILES.LCK", 10s, lock), 3);
}

TEST_F(SimLockFilesTest, ARenameReplacesTheTargetAndItsFaultsLeaveBothFiles) {
  files.PutFile("FILES.REC", "old");
  files.PutFile("FILES.$$$", "new");
  // Rename faults go by the name renamed over, so this one is set on the target and not on the
  // source.
  files.FailNth(FileOp::kRename, "FILES.REC", 1, 5);
  EXPECT_EQ(files.Rename("FILES.$$$", "FILES.REC"), 5);
  EXPECT_EQ(files.Text("FILES.REC"), "old");
  EXPECT_EQ(files.Text("FILES.$$$"), "new");

  EXPECT_EQ(files.Rename("files.$$$", "files.rec"), 0);
  EXPECT_EQ(files.Text("FILES.REC"), "new");
  EXPECT_FALSE(files.Exists("FILES.$$$"));
  // The rename before took the source away, so a repeat finds nothing to rename and answers 2.
  EXPECT_EQ(files.Rename("FILES.$$$", "FILES.REC"), 2);
}

TEST_F(SimLockFilesTest, AKillBeforeTheRenameEndsTheProgramWithTheOldFileInPlace) {
  files.PutFile("FILES.REC", "old");
  files.PutFile("FILES.$$$", "new");
  files.KillBeforeRename("FILES.REC");
  try {
    files.Rename("FILES.$$$", "FILES.REC");
    // Reached only when Rename returns. The simulated kill has to leave it by a ProgramExit
    // exception, just as a killed program runs no further statement.
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 137);
  }
  EXPECT_EQ(files.Text("FILES.REC"), "old");
  EXPECT_EQ(files.Text("FILES.$$$"), "new");
}

}  // namespace
}  // namespace sim
