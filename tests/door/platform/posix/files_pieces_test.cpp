// Reads of the machine's files in pieces of every size: small ones come
// from the read buffer, large ones (the text layer's whole file buffer)
// go straight into the caller's memory, and the two may take turns. Each
// piece must carry on exactly where the one before it stopped.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "door/platform/posix/system/files.h"
#include "tests/support/temp_dir.h"

namespace dovian::platform::posix {
namespace {

namespace fs = std::filesystem;

TEST(PosixFilePieces, PiecesOfEverySizeReadTheFileInOrder) {
  const tembrel::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const fs::path root = dir.path();
  std::string content;
  for (int i = 0; content.size() < 400000; ++i) content += "entry " + std::to_string(i) + "\r\n";
  std::ofstream(root / "FILES.LST", std::ios::binary) << content;

  const std::unique_ptr<FileSystem> files = MakePosixFileSystem();
  std::unique_ptr<File> file;
  ASSERT_EQ(files->OpenRead((root / "FILES.LST").string(), file), kNoError);
  // Small, just below and above the size that bypasses the read buffer,
  // the text layer's 32 KiB, and more than the read buffer holds.
  const std::size_t pieces[] = {100, 16383, 16384, 7, 32768, 1, 70000, 128, 32768, 40000};
  std::string read;
  for (std::size_t turn = 0; read.size() < content.size(); ++turn) {
    std::vector<std::uint8_t> buffer(pieces[turn % std::size(pieces)]);
    std::size_t got = 0;
    ASSERT_EQ(file->Read(buffer, got), kNoError);
    ASSERT_GT(got, 0U) << "at " << read.size();
    read.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  EXPECT_EQ(read, content);
  std::uint8_t byte = 0;
  std::size_t got = 1;
  EXPECT_EQ(file->Read({&byte, 1}, got), kNoError);
  EXPECT_EQ(got, 0U);
  file.reset();
  fs::remove_all(root);
}

}  // namespace
}  // namespace dovian::platform::posix
