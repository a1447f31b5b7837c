// The machine's files as the board names them: DOS names, any case, and the
// DOS error numbers.
#include "door/platform/posix/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/platform/posix/dos_path.h"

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
                                           MapCase{"", ""}));

// A board directory in a fresh temporary directory.
class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tembrel-files.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    files_ = MakePosixFileSystem();
  }
  void TearDown() override { fs::remove_all(root_); }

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

  fs::path root_;
  std::unique_ptr<FileSystem> files_;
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
  ASSERT_EQ(file->Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
            kNoError);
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
  std::uint32_t size = 0;
  ASSERT_EQ(file->Size(size), kNoError);
  EXPECT_EQ(size, 11U);
  // As an append does it: read the tail, cut at the end-of-file mark, write.
  std::uint8_t tail[11];
  std::size_t got = 0;
  ASSERT_EQ(file->Read(tail, got), kNoError);
  ASSERT_EQ(file->Seek(10), kNoError);
  ASSERT_EQ(file->Truncate(), kNoError);
  const std::string more = "KL";
  ASSERT_EQ(file->Write({reinterpret_cast<const std::uint8_t*>(more.data()), more.size()}),
            kNoError);
  ASSERT_EQ(file->Seek(0), kNoError);
  EXPECT_EQ(ReadAll(*file, 128), "abcdefghijKL");
  // A write inside what was read before shows on the next read.
  ASSERT_EQ(file->Seek(2), kNoError);
  ASSERT_EQ(file->Write({reinterpret_cast<const std::uint8_t*>(more.data()), more.size()}),
            kNoError);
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

}  // namespace
}  // namespace dovian::platform::posix
