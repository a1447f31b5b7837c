// The door's record of what each caller has seen (/R) on the built door:
// many nodes updating one record at once, some of them killed; another
// program holding the record's lock; a list in a directory the door cannot
// write to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/nodes.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

namespace fs = std::filesystem;

constexpr int kDoors = 50;
// One page and a bit: every door is asked "More" once.
constexpr int kEntries = 30;
// Enough earlier callers that writing the record takes a while: a writer
// that let a reader see its file before it is whole would be caught.
constexpr int kOldCallers = 5000;
constexpr std::string_view kOldDay = "1991-03-01";
const std::string kSysopLine = "; the sysop's note: Bob was reset on 1 March";

// Where a caller's door is killed (SIGKILL), told by the bytes it has sent.
enum class KillPoint { kNone, kAtDatePrompt, kAtMore, kAtPressEnter };

KillPoint KillPointOf(int node) {
  switch (node % 5) {
    case 1:
      return KillPoint::kAtDatePrompt;
    case 2:
      return KillPoint::kAtMore;
    case 3:
      return KillPoint::kAtPressEnter;
    default:
      return KillPoint::kNone;
  }
}
// A caller who reached the end of the list: the door has recorded the call.
bool ReachesTheEnd(int node) {
  const KillPoint point = KillPointOf(node);
  return point == KillPoint::kNone || point == KillPoint::kAtPressEnter;
}
// Some of the nodes' callers are in the record already, from an old call.
bool KnownBefore(int node) {
  return node % 3 == 0;
}

// The record's lines; false when the text is not a whole record: every
// line ends in CR LF and is a record line or the sysop's.
bool WholeRecord(const std::string& text, std::vector<std::string>& lines) {
  static const std::regex kLine(R"(\d{4}-\d\d-\d\d [A-Za-z ]+ \d+)");
  lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(start, end - start));
    if (lines.back() != kSysopLine && !std::regex_match(lines.back(), kLine)) return false;
    start = end + 2;
  }
  return true;
}

void Call(Node& node, int number) {
  Channel& line = node.door->caller();
  const KillPoint kill = KillPointOf(number);
  const auto reach = [&](const std::string& text) {
    if (!node.problem.empty()) return false;
    if (!line.WaitFor(text)) node.problem = "no '" + Printable(text) + "'";
    return node.problem.empty();
  };
  const auto killHere = [&](KillPoint point) {
    if (kill != point) return false;
    node.door->process().Signal(SIGKILL);
    const auto status = node.door->Wait();
    if (!status || !WIFSIGNALED(*status)) node.problem = StatusText(status);
    return true;
  };
  if (!reach(kDatePrompt) || killHere(KillPoint::kAtDatePrompt)) return;
  line.Send("\r");
  if (!reach(MorePromptAfter(kEntriesOnFirstPage)) || killHere(KillPoint::kAtMore)) return;
  line.Send("y");
  if (!reach(kPressEnter) || killHere(KillPoint::kAtPressEnter)) return;
  line.Send("\r");
  const auto status = node.door->Wait();
  if (!ExitedWith(status, 0)) node.problem = StatusText(status);
}

TEST(CallerRecordProcess, FiftyDoorsOnOneRecordKeepEveryCallerWhoReachedTheEndAndLoseNoLine) {
  TempDir shared;
  ASSERT_TRUE(shared.ok());
  ASSERT_TRUE(boardkit::WriteBoardFile(shared.path() / "FILES.LST", LongList(kEntries).Build()));
  std::string before = kSysopLine + "\r\n";
  for (int i = 0; i < kOldCallers; ++i) {
    before += std::string(kOldDay) + " Old Caller " + std::to_string(i) + "\r\n";
  }
  for (int i = 0; i < kDoors; ++i) {
    if (KnownBefore(i)) before += std::string(kOldDay) + " " + NodeCaller(i) + "\r\n";
  }
  const fs::path record = shared.path() / "FILES.REC";
  ASSERT_TRUE(
      boardkit::WriteBoardFile(record, std::vector<std::uint8_t>(before.begin(), before.end())));

  // A reader that never locks: it must find a whole record every time.
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::string broken;
  std::thread reader([&] {
    while (!stop && broken.empty()) {
      const std::string text = ReadFileBytes(record);
      const bool whole = text.ends_with("\r\n") && text.starts_with(kSysopLine) &&
                         Occurrences(text, "\r\n") >= 1 + kOldCallers;
      if (!whole) broken = text.substr(0, 200) + "...";
      ++reads;
    }
  });

  std::vector<std::unique_ptr<Node>> nodes;
  DoorOptions options;
  options.arguments = {(shared.path() / "FILES.LST").string(), "TEMBREL.LOG", "/R", "/Y"};
  RunNodes(nodes, kDoors, LongList(1), options, Call);
  stop = true;
  reader.join();
  ASSERT_FALSE(HasFatalFailure());

  for (int i = 0; i < kDoors; ++i) {
    EXPECT_EQ(nodes[static_cast<std::size_t>(i)]->problem, "")
        << "node " << i << "\n"
        << nodes[static_cast<std::size_t>(i)]->door->Transcript();
  }
  EXPECT_EQ(broken, "") << "a reader found half a record";
  EXPECT_GT(reads.load(), 0);

  std::vector<std::string> lines;
  ASSERT_TRUE(WholeRecord(ReadFileBytes(record), lines));
  std::map<std::string, std::string> days;  // name -> day
  for (const std::string& line : lines) {
    if (line == kSysopLine) continue;
    EXPECT_TRUE(days.emplace(line.substr(11), line.substr(0, 10)).second) << "twice: " << line;
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kSysopLine), 1);
  for (int i = 0; i < kOldCallers; ++i) {
    EXPECT_EQ(days["Old Caller " + std::to_string(i)], kOldDay);
  }
  for (int i = 0; i < kDoors; ++i) {
    const auto found = days.find(NodeCaller(i));
    if (ReachesTheEnd(i)) {
      ASSERT_NE(found, days.end()) << NodeCaller(i) << " reached the end but is not recorded";
      EXPECT_NE(found->second, kOldDay) << NodeCaller(i);
    } else if (KnownBefore(i)) {
      ASSERT_NE(found, days.end()) << NodeCaller(i) << " was lost";
      EXPECT_EQ(found->second, kOldDay) << NodeCaller(i) << " was advanced";
    } else {
      EXPECT_EQ(found, days.end()) << NodeCaller(i) << " was recorded before the end";
    }
  }
  EXPECT_TRUE(fs::exists(shared.path() / "FILES.LCK"));
}

// chattr's exit status for `change` ("+i", "-i") of `path`; nothing when
// chattr is not installed or did not end.
std::optional<int> Chattr(const std::string& change, const fs::path& path) {
  const std::optional<std::string> program = FindProgram("chattr");
  if (!program) return std::nullopt;
  return tembrel::test::RunToEnd({*program, {change, path.string()}}, {}, "/dev/null");
}

class CallerRecordBoard : public BoardDoorTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board_.ok());
    ASSERT_TRUE(WriteBoard(board_.path(), ShortList(), {.ansi = false}));
  }
  // Starts the door on the board; its caller answers Enter twice.
  void RunCall(const DoorOptions& options) {
    door_ = std::make_unique<DoorRun>(board_.path(), options);
    ASSERT_TRUE(door_->started());
    AnswerOn(door_->caller(), door_->caller(), kDatePrompt, "\r");
    AnswerOn(door_->caller(), door_->caller(), kPressEnter, "\r");
    EXPECT_TRUE(ExitedWith(door_->Wait(), 0)) << door_->Transcript();
  }
  static DoorOptions RecordOptions(const std::string& list = "FILES.LST") {
    DoorOptions options;
    options.arguments = {list, std::string(kLogName), "/R", "/Y"};
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
    return options;
  }
};

// Another program (a sysop's script under flock(1), a hung node) holds the
// lock for longer than the door waits: the caller loses nothing, the record
// stays, and the log says why it was not written. The door's clock runs
// fast, so its ten seconds pass in a fraction of one.
TEST_F(CallerRecordBoard, ALockHeldPastTheLimitLeavesTheRecordAndTheRunAsTheyWere) {
  const std::string record = "1991-04-01 John Doe\r\n";
  ASSERT_TRUE(boardkit::WriteBoardFile(board_.path() / "FILES.REC",
                                       std::vector<std::uint8_t>(record.begin(), record.end())));
  const int holder =
      ::open((board_.path() / "FILES.LCK").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  DoorOptions options = RecordOptions();
  options.clockSpeed = 50;
  RunCall(options);
  ::close(holder);

  EXPECT_EQ(ReadFileBytes(board_.path() / "FILES.REC"), record);
  EXPECT_EQ(Log(), (std::vector<std::string>{"+ TEMBREL John Doe: start.",
                                             "! TEMBREL John Doe: Error 33 (locked) writing "
                                             "FILES.REC.",
                                             "  TEMBREL John Doe: 2 files found.",
                                             "- TEMBREL John Doe: Normal ending."}));
  EXPECT_TRUE(InOrder(door_->caller().Received(), {FilesFound(2), kPressEnter}));
}

// A file area on a read-only disk: the record beside its list cannot be
// made. The caller sees the call as without /R.
TEST_F(CallerRecordBoard, AListInADirectoryTheDoorCannotWriteCostsTheCallerNothing) {
  const fs::path area = board_.path() / "AREA";
  fs::create_directories(area);
  // Root writes into any directory whose mode forbids it; an immutable one
  // it cannot.
  const bool root = ::geteuid() == 0;
  struct Unlock {
    fs::path dir;
    bool root;
    ~Unlock() {
      if (root) {
        Chattr("-i", dir);
      } else {
        fs::permissions(dir, fs::perms::owner_all);
      }
    }
  } unlock{area, root};
  ASSERT_TRUE(boardkit::WriteBoardFile(area / "FILES.LST", ShortList().Build()));
  if (root) {
    if (Chattr("+i", area) != 0) {
      GTEST_SKIP() << "this file system has no immutable directories for root";
    }
  } else {
    fs::permissions(area, fs::perms::owner_read | fs::perms::owner_exec);
  }

  RunCall(RecordOptions("AREA/FILES.LST"));

  EXPECT_FALSE(fs::exists(area / "FILES.REC"));
  EXPECT_FALSE(fs::exists(area / "FILES.LCK"));
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "+ TEMBREL John Doe: start.", "! TEMBREL John Doe: Error 5 writing AREA/FILES.REC.",
                "  TEMBREL John Doe: 2 files found.", "- TEMBREL John Doe: Normal ending."}));
  EXPECT_TRUE(InOrder(door_->caller().Received(), {FilesFound(2), kPressEnter}));
}

}  // namespace
}  // namespace tembrel::process_test
