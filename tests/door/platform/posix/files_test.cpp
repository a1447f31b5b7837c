// The machine's files as the board names them: DOS names, any case, and the
// DOS error numbers.
#include "door/platform/posix/system/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/platform/posix/system/dos_path.h"
#include "tests/support/case_name.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace dovian::platform::posix {
namespace {

namespace fs = std::filesystem;

struct MapCase {
  const char* name;
  const char* mapped;
};

class MapDosNameTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapDosNameTest, Maps) {
  EXPECT_EQ(MapDosName(GetParam().name), GetParam().mapped);
}

INSTANTIATE_TEST_SUITE_P(Values, MapDosNameTest,
                         ::testing::Values(MapCase{"C:\\OPUS\\LASTUS00.DAT", "/OPUS/LASTUS00.DAT"},
                                           MapCase{"c:FILES.LST", "FILES.LST"},
                                           MapCase{"FILES.LST", "FILES.LST"},
                                           MapCase{"..\\LOG\\OPUS.LOG", "../LOG/OPUS.LOG"},
                                           MapCase{"/var/bbs/files.lst", "/var/bbs/files.lst"},
                                           MapCase{"1:X", "1:X"}, MapCase{"C", "C"},
                                           MapCase{"", ""}),
                         [](const auto& c) { return tembrel::test::ValueName(c.param.name); });

// A board directory in a fresh temporary directory.
class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    root_ = dir_.path();
    files_ = MakePosixFileSystem();
  }

  void Put(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }

  // The board's name for `relative`: drive letter, backslashes.
  std::string DosName(const std::string& relative) const {
    std::string name = "C:" + (root_ / relative).string();
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    return name;
  }

  static std::uint16_t WriteText(File& file, std::string_view text) {
    std::size_t written = 0;
    return file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, written);
  }

  std::string ReadAll(File& file, std::size_t piece) {
    std::string all;
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
      std::size_t got = 0;
      EXPECT_EQ(file.Read(buffer, got), kNoError);
      all.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
      if (got < piece) return all;
    }
  }

  // A file system whose lock waits run on a clock of the test's own: each
  // sleep moves it on at once, and is counted.
  std::unique_ptr<FileSystem> FilesWithLockWait(std::chrono::milliseconds limit) {
    return MakePosixFileSystem(LockWait{limit, [this] { return now_; },
                                        [this](std::chrono::microseconds step) {
                                          now_ += step;
                                          slept_ += step;
                                        }});
  }

  // The log's writers' lock held by someone else, as a board's would be.
  int HoldLock(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    return fd;
  }

  tembrel::test::TempDir dir_;
  fs::path root_;
  std::unique_ptr<FileSystem> files_;
  std::chrono::steady_clock::time_point now_{};
  std::chrono::microseconds slept_{0};
};

TEST_F(PosixFiles, UpperCaseDosNameFindsTheFileInAnyCase) {
  Put("Opus/LastUs00.dat", "caller");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenRead(DosName("OPUS/LASTUS00.DAT"), file), kNoError);
  EXPECT_EQ(ReadAll(*file, 128), "caller");
}

TEST_F(PosixFiles, ExactNameWinsOverOtherCases) {
  Put("files.lst", "lower");
  Put("FILES.LST", "upper");
  EXPECT_EQ(ResolveDosName((root_ / "FILES.LST").string()).path, (root_ / "FILES.LST").string());
  EXPECT_EQ(ResolveDosName((root_ / "files.lst").string()).path, (root_ / "files.lst").string());
}

TEST_F(PosixFiles, AmbiguousCaseChoosesTheSmallestName) {
  Put("Files.Lst", "a");
  Put("files.lst", "b");
  EXPECT_EQ(ResolveDosName((root_ / "FILES.LST").string()).path, (root_ / "Files.Lst").string());
}

TEST_F(PosixFiles, CreatedFileGoesIntoTheExistingDirectoryUnderItsOwnName) {
  fs::create_directories(root_ / "Logs");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->Create(DosName("LOGS/TEMBREL.LOG"), file), kNoError);
  const std::string text = "+ start";
  ASSERT_EQ(WriteText(*file, text), kNoError);
  ASSERT_EQ(file->Close(), kNoError);
  EXPECT_TRUE(fs::exists(root_ / "Logs" / "TEMBREL.LOG"));
}

// Two nodes sharing a log may both find it missing; the one that comes
// second must not empty the line the first has just written.
TEST_F(PosixFiles, CreatingANewFileThatAnotherDoorJustMadeLeavesItsLinesAlone) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->CreateNew(DosName("TEMBREL.LOG"), file), kNoError);
  ASSERT_EQ(file->Close(), kNoError);
  Put("TEMBREL.LOG", "+ first door's line\r\n");
  EXPECT_EQ(files_->CreateNew(DosName("TEMBREL.LOG"), file), kFileExists);
  ASSERT_EQ(files_->OpenRead(DosName("TEMBREL.LOG"), file), kNoError);
  EXPECT_EQ(ReadAll(*file, 128), "+ first door's line\r\n");
}

TEST_F(PosixFiles, OpenFailuresGiveDosNumbers) {
  Put("OPUS/BBS.PRM", "x");
  std::unique_ptr<File> file;
  EXPECT_EQ(files_->OpenRead(DosName("OPUS/MISSING.PRM"), file), kFileNotFound);
  EXPECT_EQ(files_->OpenRead(DosName("NOWHERE/BBS.PRM"), file), kPathNotFound);
  EXPECT_EQ(files_->Create(DosName("NOWHERE/NEW.LOG"), file), kPathNotFound);
  EXPECT_EQ(files_->OpenRead(DosName("OPUS/BBS.PRM/X"), file), kPathNotFound);
  EXPECT_EQ(files_->OpenRead(DosName("OPUS"), file), kAccessDenied);
  EXPECT_EQ(file, nullptr);
}

TEST_F(PosixFiles, UnreadableFileIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Put("SECRET.DAT", "x");
  fs::permissions(root_ / "SECRET.DAT", fs::perms::none);
  std::unique_ptr<File> file;
  EXPECT_EQ(files_->OpenRead((root_ / "SECRET.DAT").string(), file), kAccessDenied);
}

TEST_F(PosixFiles, SmallPiecesReadTheWholeLargeFile) {
  std::string content;
  for (int i = 0; content.size() < 300000; ++i) content += "line " + std::to_string(i) + "\r\n";
  Put("FILES.LST", content);
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenRead((root_ / "FILES.LST").string(), file), kNoError);
  EXPECT_EQ(ReadAll(*file, 128), content);
  std::size_t got = 1;
  std::uint8_t byte = 0;
  EXPECT_EQ(file->Read({&byte, 1}, got), kNoError);  // at the end: nothing, no error
  EXPECT_EQ(got, 0U);
  // A piece larger than the read buffer bypasses it and still reads right.
  ASSERT_EQ(file->Seek(5), kNoError);
  EXPECT_EQ(ReadAll(*file, 200000), content.substr(5));
}

TEST_F(PosixFiles, ReadAfterWriteSeesTheNewBytes) {
  Put("LOG", "abcdefghij\x1A");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenWrite((root_ / "LOG").string(), file), kNoError);
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(size), kNoError);
  EXPECT_EQ(size, 11U);
  // As an append does it: read the tail, cut at the end-of-file mark, write.
  std::uint8_t tail[11];
  std::size_t got = 0;
  ASSERT_EQ(file->Read(tail, got), kNoError);
  ASSERT_EQ(file->Seek(10), kNoError);
  ASSERT_EQ(file->Truncate(), kNoError);
  const std::string more = "KL";
  ASSERT_EQ(WriteText(*file, more), kNoError);
  ASSERT_EQ(file->Seek(0), kNoError);
  EXPECT_EQ(ReadAll(*file, 128), "abcdefghijKL");
  // A write inside what was read before shows on the next read.
  ASSERT_EQ(file->Seek(2), kNoError);
  ASSERT_EQ(WriteText(*file, more), kNoError);
  ASSERT_EQ(file->Seek(0), kNoError);
  EXPECT_EQ(ReadAll(*file, 128), "abKLefghijKL");
  ASSERT_EQ(file->Size(size), kNoError);
  EXPECT_EQ(size, 12U);
}

TEST_F(PosixFiles, ClosedFileAnswersFileNotOpen) {
  Put("X", "x");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenRead((root_ / "X").string(), file), kNoError);
  EXPECT_EQ(file->Close(), kNoError);
  std::size_t got = 0;
  std::uint8_t byte = 0;
  EXPECT_EQ(file->Read({&byte, 1}, got), kFileNotOpen);
  EXPECT_EQ(file->Close(), kFileNotOpen);
}

// A FIFO, a device or a socket named as a board file would block the open or
// the read for ever (a FIFO with no writer), or never end (/dev/zero).
TEST_F(PosixFiles, ABoardFileThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((root_ / "FIFO").c_str(), 0600), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (root_ / "SOCKET").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const std::string& name : {(root_ / "FIFO").string(), socketPath, std::string("/dev/zero"),
                                  std::string("/dev/null")}) {
    SCOPED_TRACE(name);
    std::unique_ptr<File> file;
    EXPECT_EQ(files_->OpenRead(name, file), kAccessDenied);
    EXPECT_EQ(file, nullptr);
  }
  ::close(listening);
}

// The log is only ever written: /dev/null as the log throws its lines away
// as it always did; a FIFO or a socket is no log.
TEST_F(PosixFiles, TheLogMayBeADeviceButNoFifo) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenAppend("/dev/null", file), kNoError);
  EXPECT_EQ(WriteText(*file, "+ start\r\n"), kNoError);
  EXPECT_EQ(file->Close(), kNoError);
  ASSERT_EQ(::mkfifo((root_ / "FIFO").c_str(), 0600), 0);
  EXPECT_EQ(files_->OpenAppend((root_ / "FIFO").string(), file), kAccessDenied);
}

// Two doors writing one log: the second did not get the lock (the first
// holds it), yet neither writes over the other's lines, since every line
// goes to the end of the file as it is when it is written.
TEST_F(PosixFiles, LinesAppendedWithoutTheLockGoToTheEnd) {
  Put("LOG", "old\r\n");
  const std::string log = (root_ / "LOG").string();
  std::unique_ptr<File> first;
  std::unique_ptr<File> second;
  ASSERT_EQ(files_->OpenAppend(log, first), kNoError);
  const auto others = FilesWithLockWait(std::chrono::milliseconds(50));
  ASSERT_EQ(others->OpenAppend(log, second), kNoError);
  EXPECT_TRUE(first->Locked());
  EXPECT_FALSE(second->Locked());
  EXPECT_EQ(WriteText(*first, "a\r\n"), kNoError);
  EXPECT_EQ(WriteText(*second, "b\r\n"), kNoError);
  EXPECT_EQ(WriteText(*first, "c\r\n"), kNoError);
  ASSERT_EQ(first->Close(), kNoError);
  ASSERT_EQ(second->Close(), kNoError);
  EXPECT_FALSE(first->Locked());
  std::unique_ptr<File> reader;
  ASSERT_EQ(files_->OpenRead(log, reader), kNoError);
  EXPECT_EQ(ReadAll(*reader, 128), "old\r\na\r\nb\r\nc\r\n");
}

// A lock that another process holds through a whole wait is taken to be
// hung: the door waits for it once in its run, not once for every line.
TEST_F(PosixFiles, AHeldLockIsWaitedForOnlyOnceInARun) {
  Put("LOG", "");
  const std::string log = (root_ / "LOG").string();
  const int holder = HoldLock(root_ / "LOG");
  const auto files = FilesWithLockWait(std::chrono::seconds(10));
  std::unique_ptr<File> file;
  ASSERT_EQ(files->OpenAppend(log, file), kNoError);
  EXPECT_FALSE(file->Locked());
  EXPECT_GE(slept_, std::chrono::seconds(10));
  EXPECT_LT(slept_, std::chrono::seconds(11));
  file->Close();

  const auto waited = slept_;
  ASSERT_EQ(files->OpenAppend(log, file), kNoError);
  EXPECT_FALSE(file->Locked());
  EXPECT_EQ(slept_, waited);
  file->Close();

  // Once the holder lets go, the lock is taken again, without a wait.
  ::close(holder);
  ASSERT_EQ(files->OpenAppend(log, file), kNoError);
  EXPECT_TRUE(file->Locked());
  EXPECT_EQ(slept_, waited);
}

// A door that had to wait for the lock looks at the log's end only once
// it holds it: the holder's last line is there, and the cut at the end or
// the line start are decided on it.
TEST_F(PosixFiles, TheSizeSeenAtOpeningIsTheOneAfterTheLockHoldersLastLine) {
  Put("LOG", "old\r\n");
  const fs::path path = root_ / "LOG";
  int holder = HoldLock(path);
  const auto files = MakePosixFileSystem(
      LockWait{std::chrono::seconds(10), [] { return std::chrono::steady_clock::time_point{}; },
               [&holder, &path](std::chrono::microseconds) {
                 if (holder < 0) return;
                 std::ofstream(path, std::ios::binary | std::ios::app) << "holder's line\r\n";
                 ::close(holder);
                 holder = -1;
               }});
  std::unique_ptr<File> file;
  ASSERT_EQ(files->OpenAppend(path.string(), file), kNoError);
  EXPECT_TRUE(file->Locked());
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(size), kNoError);
  EXPECT_EQ(size, std::string("old\r\nholder's line\r\n").size());
  EXPECT_EQ(WriteText(*file, "new\r\n"), kNoError);
  ASSERT_EQ(file->Size(size), kNoError);
  EXPECT_EQ(size, std::string("old\r\nholder's line\r\nnew\r\n").size());
}

// An opening that found no file in any case is followed by the making of
// the log; what it found serves that name only.
TEST_F(PosixFiles, ALookUpThatFoundNothingServesOnlyTheSameName) {
  std::unique_ptr<File> file;
  EXPECT_EQ(files_->OpenAppend(DosName("A.LOG"), file), kFileNotFound);
  Put("b.log", "+ other door's line\r\n");
  EXPECT_EQ(files_->CreateNew(DosName("B.LOG"), file), kFileExists);
  EXPECT_EQ(files_->OpenAppend(DosName("A.LOG"), file), kFileNotFound);
  ASSERT_EQ(files_->CreateNew(DosName("A.LOG"), file), kNoError);
  ASSERT_EQ(file->Close(), kNoError);
  EXPECT_TRUE(fs::exists(root_ / "A.LOG"));
  EXPECT_EQ(tembrel::test::ReadFileBytes(root_ / "b.log"), "+ other door's line\r\n");
}

// A name that is there as written, if only as a link to nothing, is that
// entry: another case of it is never opened in its place.
TEST_F(PosixFiles, ALinkToNothingIsNotTakenForAnotherCaseOfItsName) {
  Put("TEMBREL.LOG", "+ upper\r\n");
  fs::create_symlink(root_ / "gone.log", root_ / "tembrel.log");
  std::unique_ptr<File> file;
  EXPECT_EQ(files_->OpenAppend((root_ / "tembrel.log").string(), file), kFileNotFound);
  EXPECT_EQ(files_->OpenRead((root_ / "tembrel.log").string(), file), kFileNotFound);
  EXPECT_EQ(ResolveDosName((root_ / "tembrel.log").string(), AsWritten::kMissing).path,
            (root_ / "tembrel.log").string());
}

struct LinkCase {
  const char* what;
  const char* target;    // relative to the board directory
  std::uint16_t result;  // of making the log through the link
  bool targetMade;
};

// Log rotation may remove the file the board's log link points to; the
// door used to refuse the name then ("Runtime error 5" on every run).
TEST_F(PosixFiles, AMissingLogIsMadeThroughALinkToIt) {
  const LinkCase cases[] = {
      {"link to a removed file", "logs/TEMBREL.LOG", kNoError, true},
      {"link to a file that is there", "logs/KEPT.LOG", kFileExists, false},
      {"link into a missing directory", "gone/TEMBREL.LOG", kFileNotFound, false},
  };
  Put("logs/KEPT.LOG", "+ kept\r\n");
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "TEMBREL.LOG");
    fs::create_symlink(root_ / c.target, root_ / "TEMBREL.LOG");
    std::unique_ptr<File> file;
    EXPECT_EQ(files_->CreateNew(DosName("TEMBREL.LOG"), file), c.result);
    if (c.result == kNoError) {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(WriteText(*file, "+ new\r\n"), kNoError);
      EXPECT_EQ(file->Close(), kNoError);
    }
    EXPECT_TRUE(fs::is_symlink(root_ / "TEMBREL.LOG"));
    if (c.targetMade) {
      EXPECT_EQ(tembrel::test::ReadFileBytes(root_ / c.target), "+ new\r\n");
    }
  }
  EXPECT_EQ(tembrel::test::ReadFileBytes(root_ / "logs/KEPT.LOG"), "+ kept\r\n");
}

// Sizes and positions are 64-bit: a log past 4 GiB keeps every byte, and a
// new line goes after its last one.
TEST_F(PosixFiles, AFilePast4GiBIsSizedReadAndAppendedToWhole) {
  constexpr std::uint64_t k5GiB = std::uint64_t{5} << 30;
  { std::ofstream(root_ / "LOG", std::ios::binary); }
  fs::resize_file(root_ / "LOG", k5GiB);  // sparse: no disk space taken
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenAppend((root_ / "LOG").string(), file), kNoError);
  EXPECT_EQ(WriteText(*file, "+ new\r\n"), kNoError);
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(size), kNoError);
  EXPECT_EQ(size, k5GiB + 7);
  ASSERT_EQ(file->Seek(k5GiB - 2), kNoError);
  EXPECT_EQ(ReadAll(*file, 128), std::string(2, '\0') + "+ new\r\n");
  ASSERT_EQ(file->Close(), kNoError);
  EXPECT_EQ(fs::file_size(root_ / "LOG"), k5GiB + 7);
}

}  // namespace
}  // namespace dovian::platform::posix
