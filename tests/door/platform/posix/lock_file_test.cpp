// The lock file of a file that several doors rewrite whole, and the rename
// that puts the new file in place, on the machine's own files.
#include "door/platform/posix/system/lock_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "door/platform/posix/system/files.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace dovian::platform::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LockFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  // The lock as another program takes it (flock(1) does the same).
  int HoldElsewhere(const std::string& name) {
    const int fd = ::open(Path(name).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }
  // Whether another program could take the lock now, trying for `within`.
  bool FreeElsewhere(const std::string& name, std::chrono::milliseconds within) {
    const int fd = ::open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto until = Clock::now() + within;
    bool taken = false;
    while (!(taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && Clock::now() < until) {
      std::this_thread::sleep_for(5ms);
    }
    ::close(fd);
    return taken;
  }

  tembrel::test::TempDir dir_;
};

TEST_F(LockFileTest, AFreeLockIsTakenAtOnceAndTheFileIsMadeAndKept) {
  std::unique_ptr<FileLock> lock;
  ASSERT_EQ(LockFileExclusive(Path("FILES.LCK"), 10s, lock), kNoError);
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(FreeElsewhere("FILES.LCK", 0ms));
  lock.reset();
  EXPECT_TRUE(fs::exists(Path("FILES.LCK")));
  EXPECT_TRUE(FreeElsewhere("FILES.LCK", 0ms));
}

TEST_F(LockFileTest, AHeldLockIsTakenWhenItsHolderLetsGoBeforeTheLimit) {
  const int holder = HoldElsewhere("FILES.LCK");
  std::thread release([holder] {
    std::this_thread::sleep_for(100ms);
    ::close(holder);
  });
  std::unique_ptr<FileLock> lock;
  const auto start = Clock::now();
  EXPECT_EQ(LockFileExclusive(Path("FILES.LCK"), 30s, lock), kNoError);
  release.join();
  // Woken by the release, not at the end of the limit.
  EXPECT_LT(Clock::now() - start, 20s);
  EXPECT_NE(lock, nullptr);
}

TEST_F(LockFileTest, ALockHeldPastTheLimitIsALockViolationAndIsNotKeptAfterwards) {
  const int holder = HoldElsewhere("FILES.LCK");
  std::unique_ptr<FileLock> lock;
  const auto start = Clock::now();
  EXPECT_EQ(LockFileExclusive(Path("FILES.LCK"), 200ms, lock), kLockViolation);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_EQ(lock, nullptr);
  ::close(holder);
  // The door's helper, still waiting when the door gave up, gets the lock
  // now and must let it go at once.
  EXPECT_TRUE(FreeElsewhere("FILES.LCK", 5s));
}

TEST_F(LockFileTest, ALockFileInAMissingDirectoryIsPathNotFound) {
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(LockFileExclusive(Path("NONE/FILES.LCK"), 1s, lock), kPathNotFound);
}

TEST_F(LockFileTest, ARenameReplacesTheOldFileWholeAndFindsItInAnyCase) {
  std::ofstream(Path("files.rec"), std::ios::binary) << "old\r\n";
  std::unique_ptr<FileSystem> files = MakePosixFileSystem();
  std::unique_ptr<File> beside;
  ASSERT_EQ(files->Create(Path("FILES.$$$"), beside), kNoError);
  std::size_t written = 0;
  const std::string text = "new\r\n";
  ASSERT_EQ(
      beside->Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, written),
      kNoError);
  EXPECT_EQ(beside->Flush(), kNoError);
  EXPECT_EQ(beside->Close(), kNoError);

  EXPECT_EQ(files->Rename(Path("FILES.$$$"), Path("FILES.REC")), kNoError);
  EXPECT_EQ(tembrel::test::ReadFileBytes(dir_.path() / "files.rec"), "new\r\n");
  EXPECT_FALSE(fs::exists(Path("FILES.$$$")));
  EXPECT_EQ(files->Rename(Path("FILES.$$$"), Path("FILES.REC")), kFileNotFound);
}

}  // namespace
}  // namespace dovian::platform::posix
