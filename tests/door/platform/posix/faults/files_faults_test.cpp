// The machine's files when their calls are interrupted or move fewer bytes
// than asked: what a read gives and a write leaves are the file's bytes
// all the same.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "door/platform/files.h"
#include "door/platform/posix/system/files.h"
#include "tests/door/platform/posix/faults/fault_plan.h"
#include "tests/support/case_name.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_dir.h"

namespace dovian::platform::posix {
namespace {

using faults::Call;
using faults::FaultPlan;
using faults::Step;

// Several times the read buffer, so that it is filled and moved on many
// times, in an order that a lost, doubled or shifted piece would change.
std::string Content() {
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  }
  return bytes;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct ReadCase {
  const char* name;
  std::size_t piece;  // how much each read of the door asks for
  Call call;
  std::vector<Step> steps;
  bool always;  // round and round, or only the next calls
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

// 128 bytes go through the read buffer; 32 KiB (the text layer's file
// buffer) straight into the caller's.
const ReadCase kReads[] = {
    {"small pieces each read interrupted once",
     128,
     Call::kPread,
     {faults::kInterrupted, faults::kPass},
     true},
    {"small pieces reads cut short", 128, Call::kPread, {faults::Short(999)}, true},
    {"small pieces interrupted and cut to a byte",
     128,
     Call::kPread,
     {faults::kInterrupted, faults::Short(1), faults::Short(4097)},
     true},
    {"whole buffers each read interrupted once",
     32768,
     Call::kPread,
     {faults::kInterrupted, faults::kPass},
     true},
    {"whole buffers reads cut short", 32768, Call::kPread, {faults::Short(999)}, true},
    {"opening interrupted", 128, Call::kOpen, {faults::kInterrupted, faults::kInterrupted}, false},
};

class FileReadThroughFaults : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileReadThroughFaults, EveryByteOfTheFileIsReadInOrderWithoutAnError) {
  tembrel::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string content = Content();
  const std::string path = (dir.path() / "FILES.LST").string();
  std::ofstream(path, std::ios::binary) << content;
  const std::unique_ptr<FileSystem> files = MakePosixFileSystem();
  const ReadCase& c = GetParam();

  FaultPlan plan;
  if (c.always) {
    plan.Always(c.call, c.steps);
  } else {
    plan.Next(c.call, c.steps);
  }
  std::unique_ptr<File> file;
  ASSERT_EQ(files->OpenRead(path, file), kNoError);
  std::string read;
  std::vector<std::uint8_t> buffer(c.piece);
  for (;;) {
    std::size_t got = 0;
    ASSERT_EQ(file->Read(buffer, got), kNoError) << "after " << read.size() << " bytes";
    read.append(reinterpret_cast<const char*>(buffer.data()), got);
    if (got < buffer.size()) break;
    ASSERT_LE(read.size(), content.size());
  }
  EXPECT_EQ(read.size(), content.size()) << "a short read is no end of the file";
  EXPECT_TRUE(read == content) << "the bytes read differ from the file's";
  EXPECT_GT(plan.Met(c.call), 0) << "the reads went another way than planned";
}

INSTANTIATE_TEST_SUITE_P(Reads, FileReadThroughFaults, ::testing::ValuesIn(kReads),
                         [](const auto& c) { return tembrel::test::CaseName(c.param.name); });

struct WriteCase {
  const char* name;
  bool append;  // a log, opened for appending; otherwise a file made anew
  Call call;
  std::vector<Step> steps;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

const WriteCase kWrites[] = {
    {"new file each write interrupted once",
     false,
     Call::kPwrite,
     {faults::kInterrupted, faults::kPass}},
    {"new file writes cut short", false, Call::kPwrite, {faults::Short(999)}},
    {"log each write interrupted once", true, Call::kWrite, {faults::kInterrupted, faults::kPass}},
    {"log writes cut short", true, Call::kWrite, {faults::Short(999)}},
    {"log interrupted and cut to a byte",
     true,
     Call::kWrite,
     {faults::kInterrupted, faults::Short(1), faults::Short(4097)}},
};

class FileWriteThroughFaults : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FileWriteThroughFaults, EveryByteWrittenIsInTheFileInOrder) {
  tembrel::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = (dir.path() / "OPUS.LOG").string();
  const WriteCase& c = GetParam();
  const std::string before = c.append ? "an earlier line\r\n" : "";
  std::ofstream(path, std::ios::binary) << before;
  const std::string content = Content();
  const std::unique_ptr<FileSystem> files = MakePosixFileSystem();

  FaultPlan plan;
  plan.Always(c.call, c.steps);
  std::unique_ptr<File> file;
  ASSERT_EQ(c.append ? files->OpenAppend(path, file) : files->Create(path, file), kNoError);
  // In the pieces a log line or a text buffer is written in.
  for (std::size_t at = 0; at < content.size(); at += 5000) {
    const std::span<const std::uint8_t> piece = Bytes(content).subspan(at).first(5000);
    std::size_t written = 0;
    ASSERT_EQ(file->Write(piece, written), kNoError) << "at " << at;
    ASSERT_EQ(written, piece.size());
  }
  ASSERT_EQ(file->Close(), kNoError);
  EXPECT_GT(plan.Met(c.call), 0) << "the writes went another way than planned";
  EXPECT_TRUE(tembrel::test::ReadFileBytes(path) == before + content)
      << "the file's bytes differ from those written";
}

INSTANTIATE_TEST_SUITE_P(Writes, FileWriteThroughFaults, ::testing::ValuesIn(kWrites),
                         [](const auto& c) { return tembrel::test::CaseName(c.param.name); });

// A cut and a flush wait for the disk and may be interrupted: each is
// made all the same, and reported as made.
TEST(FileThroughFaults, AnInterruptedCutOrFlushIsMadeAllTheSame) {
  tembrel::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = (dir.path() / "USERS.BBS").string();
  std::ofstream(path, std::ios::binary) << "0123456789";
  const std::unique_ptr<FileSystem> files = MakePosixFileSystem();
  std::unique_ptr<File> file;
  ASSERT_EQ(files->OpenWrite(path, file), kNoError);

  FaultPlan plan;
  plan.Next(Call::kFtruncate, {faults::kInterrupted, faults::kInterrupted});
  plan.Next(Call::kFsync, {faults::kInterrupted});
  ASSERT_EQ(file->Seek(4), kNoError);
  EXPECT_EQ(file->Truncate(), kNoError);
  EXPECT_EQ(file->Flush(), kNoError);
  EXPECT_EQ(plan.Met(Call::kFtruncate), 2);
  EXPECT_EQ(plan.Met(Call::kFsync), 1);
  std::uint64_t size = 0;
  EXPECT_EQ(file->Size(size), kNoError);
  EXPECT_EQ(size, 4U);
}

// Closing reports EINTR on Linux after the descriptor is gone; that is a
// closed file, not a failed write.
TEST(FileThroughFaults, AnInterruptedCloseIsAGoodClose) {
  tembrel::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = (dir.path() / "OPUS.LOG").string();
  const std::unique_ptr<FileSystem> files = MakePosixFileSystem();
  std::unique_ptr<File> file;
  ASSERT_EQ(files->Create(path, file), kNoError);
  std::size_t written = 0;
  ASSERT_EQ(file->Write(Bytes("a line\r\n"), written), kNoError);

  FaultPlan plan;
  plan.Next(Call::kClose, {faults::kInterrupted});
  EXPECT_EQ(file->Close(), kNoError);
  EXPECT_EQ(plan.Met(Call::kClose), 1);
  EXPECT_EQ(tembrel::test::ReadFileBytes(path), "a line\r\n");
}

}  // namespace
}  // namespace dovian::platform::posix
