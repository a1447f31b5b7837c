// The built door and the board's activity log as a real machine has it:
// shared with the board and the other nodes, behind a link that log
// rotation left dangling, grown past 4 GiB, or under a file-size limit.
// Each door here runs on a port without a driver (FOSSIL=0=none), so it
// writes one line, "! Fossil Problem", and ends with 6 at once.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

namespace fs = std::filesystem;

// A line of the board's own, in the log before any door writes.
const std::string kBoardLine = "+ 31 Mar 23:58:01 OPUS Ann Smith: begin.\r\n";
const std::string kDoorLine = "! Fossil Problem";
// A door's clock this many times as fast: its 10 s wait for the log's lock
// passes in a quarter of a second.
constexpr int kFastClock = 40;

DoorOptions NoDriver() {
  DoorOptions options;
  options.fossil = "0=none";
  return options;
}

// The log's last `count` bytes.
std::string Tail(const fs::path& path, std::uint64_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(-static_cast<std::streamoff>(count), std::ios::end);
  std::string tail(count, '\0');
  in.read(tail.data(), static_cast<std::streamsize>(count));
  return tail;
}

class SharedLogTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteBoard(board_.path(), ShortList())); }

  fs::path Log() const { return board_.path() / kLogName; }

  void PutLog(const std::string& text) const { std::ofstream(Log(), std::ios::binary) << text; }

  // Runs one door to its end.
  std::optional<int> RunDoor() {
    DoorRun door(board_.path(), NoDriver());
    if (!door.started()) return std::nullopt;
    return door.Wait();
  }

  TempDir board_;
};

// A board (or a hung door) that holds the log's lock longer than a door
// waits for it used to cost lines: the doors gave up waiting and wrote at
// the end they had seen when they opened the log, over each other's lines,
// and cut the log at a Ctrl-Z or a failed write without the lock. Every
// line now goes to the end of the log as it is when it is written.
TEST_F(SharedLogTest, FortyDoorsWritingWhileTheBoardHoldsTheLockLoseNoLine) {
  constexpr int kDoors = 40;
  PutLog(kBoardLine);
  // The board: takes the lock and keeps it until every door has ended,
  // each after waiting for it in vain.
  const UniqueFd board(::open(Log().c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(board.get(), 0);
  ASSERT_EQ(::flock(board.get(), LOCK_EX), 0) << "the board's lock";

  DoorOptions fast = NoDriver();
  fast.clockSpeed = kFastClock;
  std::vector<std::unique_ptr<DoorRun>> doors;
  for (int i = 0; i < kDoors; ++i) {
    doors.push_back(std::make_unique<DoorRun>(board_.path(), fast));
    ASSERT_TRUE(doors.back()->started());
  }
  for (auto& door : doors) EXPECT_TRUE(ExitedWith(door->Wait(), 6)) << door->Transcript();

  std::vector<std::string> lines;
  ASSERT_TRUE(ReadLog(board_.path(), lines));
  const std::vector<std::string> texts = TagsAndTexts(lines);
  ASSERT_EQ(texts.size(), kDoors + 1u);
  EXPECT_EQ(lines[0] + "\r\n", kBoardLine);
  for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i], kDoorLine);
}

struct LinkCase {
  const char* what;
  const char* target;  // of the log's link, relative to the board
  std::string before;  // the target's bytes; nothing: it is missing
};

// Log rotation moves the board's log away and leaves the link to it behind
// until the board writes again. The door used to refuse the link then, on
// every run ("Runtime error 5", no line): it now makes the file the link
// names, as the board would.
TEST_F(SharedLogTest, ALogLinkWhoseFileRotationRemovedGetsTheFileBack) {
  fs::create_directories(board_.path() / "logs");
  fs::create_symlink(board_.path() / "logs" / "TEMBREL.LOG", Log());
  const auto status = RunDoor();
  EXPECT_TRUE(ExitedWith(status, 6));
  EXPECT_TRUE(fs::is_symlink(Log()));
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadLog(board_.path(), lines));
  EXPECT_EQ(TagsAndTexts(lines), std::vector<std::string>{kDoorLine});
}

// A log of 4 GiB or more used to be cut or written into: its size and the
// door's position in it were 32-bit. The log keeps every byte now, and the
// line goes after the last one.
TEST_F(SharedLogTest, ALogPast4GiBKeepsEveryByteAndGetsItsLineAtTheEnd) {
  constexpr std::uint64_t k5GiB = std::uint64_t{5} << 30;
  PutLog("");
  fs::resize_file(Log(), k5GiB - kBoardLine.size());  // sparse: no disk space
  { std::ofstream(Log(), std::ios::binary | std::ios::app) << kBoardLine; }
  const auto status = RunDoor();
  EXPECT_TRUE(ExitedWith(status, 6));
  const std::string tail = Tail(Log(), kBoardLine.size() + 64);
  const std::size_t lineStart = tail.find(kBoardLine);
  ASSERT_NE(lineStart, std::string::npos) << Printable(tail);
  const std::string added = tail.substr(lineStart + kBoardLine.size());
  EXPECT_TRUE(added.starts_with("! ") && added.ends_with(" Fossil Problem\r\n"))
      << Printable(added);
  EXPECT_EQ(fs::file_size(Log()), k5GiB + added.size());
}

// A file-size limit (ulimit -f) the log reaches in the middle of a line
// used to kill the door there (SIGXFSZ), the torn line left in the log. The
// write now fails like one on a full disk: the line is taken back whole
// and the door ends as it would have.
TEST_F(SharedLogTest, AFileSizeLimitReachedMidLineLeavesNoTornLine) {
  constexpr rlim_t kLimit = 4096;
  std::string before;
  while (before.size() + kBoardLine.size() <= kLimit - 10) before += kBoardLine;
  PutLog(before);
  DoorOptions limited = NoDriver();
  limited.limits = {{RLIMIT_FSIZE, kLimit}};
  DoorRun door(board_.path(), limited);
  ASSERT_TRUE(door.started());
  EXPECT_TRUE(ExitedWith(door.Wait(), 6)) << door.Transcript();
  EXPECT_EQ(ReadFileBytes(Log()), before);
  EXPECT_TRUE(door.errors().WaitForEnd());
  EXPECT_EQ(door.errors().Received(),
            "tembrel: TEMBREL.LOG: line '!' not written: DOS error 101\n");
}

// A file-size limit (ulimit -f) the log reached in the middle of a door's
// line while a board kept the log's lock past the door's wait left the
// part that fitted without its line end (the door cannot cut back what it
// wrote without the lock), the next door's line was glued to it, and
// nothing said that the line was lost. The part now stays a line of its
// own, the next door's line begins on the next one, and the door that
// lost its line says so on standard error, its status unchanged.
TEST_F(SharedLogTest, ALineCutByAFileSizeLimitPastTheLockIsSaidAndTheNextLineIsNotGluedToIt) {
  constexpr rlim_t kLimit = 4096;
  std::string before;
  while (before.size() + kBoardLine.size() <= kLimit - 10) before += kBoardLine;
  PutLog(before);
  const UniqueFd board(::open(Log().c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(board.get(), 0);
  ASSERT_EQ(::flock(board.get(), LOCK_EX), 0) << "the board's lock";

  DoorOptions limited = NoDriver();
  limited.clockSpeed = kFastClock;
  limited.limits = {{RLIMIT_FSIZE, kLimit}};
  DoorRun cut(board_.path(), limited);
  ASSERT_TRUE(cut.started());
  EXPECT_TRUE(ExitedWith(cut.Wait(), 6)) << cut.Transcript();
  EXPECT_TRUE(cut.errors().WaitForEnd());
  EXPECT_EQ(cut.errors().Received(), "tembrel: TEMBREL.LOG: line '!' not written: DOS error 101\n");

  DoorOptions next = NoDriver();
  next.clockSpeed = kFastClock;
  DoorRun whole(board_.path(), next);
  ASSERT_TRUE(whole.started());
  EXPECT_TRUE(ExitedWith(whole.Wait(), 6)) << whole.Transcript();
  EXPECT_TRUE(whole.errors().WaitForEnd());
  EXPECT_EQ(whole.errors().Received(), "");

  const std::string log = ReadFileBytes(Log());
  ASSERT_TRUE(log.starts_with(before));
  const std::vector<std::string> lines = test::CrLfLines(log.substr(before.size()));
  ASSERT_EQ(lines.size(), 2u) << Printable(log.substr(before.size()));
  // What the limit let through of the first door's line, then the second's.
  EXPECT_EQ(lines[0].size(), kLimit - before.size());
  EXPECT_TRUE(lines[0].starts_with("! ")) << lines[0];
  static const std::regex kWholeDoorLine(
      R"(! \d\d [A-Z][a-z]{2} +\d{1,2}:\d\d:\d\d Fossil Problem)");
  EXPECT_TRUE(std::regex_match(lines[1], kWholeDoorLine)) << lines[1];
}

}  // namespace
}  // namespace tembrel::process_test
