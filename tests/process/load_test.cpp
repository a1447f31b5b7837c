// Many nodes at once: the built door started 100 times side by side, the
// way a large board runs it on every line at the same moment, each with
// its own caller over a socketpair (FOSSIL=0=fd:3) and its own copy of the
// board. Every door must give its caller the whole listing, write its own
// log whole and end with 0; none may see another's files or bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

constexpr int kDoors = 100;
// One page and a bit: every door is asked "More" once.
constexpr int kEntries = 30;

struct Node {
  TempDir board;
  std::unique_ptr<DoorRun> door;
  std::string problem;  // empty while all is well
};

// The caller of one node: waits for each prompt and answers it.
void Call(Node& node, int number) {
  Channel& line = node.door->caller();
  const auto answer = [&](const std::string& text, const std::string& keys) {
    if (!node.problem.empty()) return;
    if (!line.WaitFor(text) || !line.Send(keys)) {
      node.problem = "no '" + Printable(text) + "'";
    }
  };
  // Each caller gives a date of its own, so that a door answering another
  // node's caller would show the wrong one.
  const std::string date = std::to_string(1 + number % 28) + "-04-91";
  answer(kDatePrompt, date + "\r");
  answer("Searching for new files since", "");
  answer(MorePromptAfter(kEntriesOnFirstPage), "y");
  answer(kPressEnter, "\r");
  if (!node.problem.empty()) return;
  const auto status = node.door->Wait();
  if (!ExitedWith(status, 0)) node.problem = StatusText(status);
}

// The log lines of caller `i`'s whole run.
std::vector<std::string> RunLog(int i) {
  const std::string tag = "TEMBREL Caller " + std::to_string(i);
  return {"+ " + tag + ": start.", "  " + tag + ": " + std::to_string(kEntries) + " files found.",
          "- " + tag + ": Normal ending."};
}

// Starts kDoors doors at once, each on its own board, and lets every
// caller answer. `sharedLog`: every door is given this one log instead of
// its board's own.
void RunNodes(std::vector<std::unique_ptr<Node>>& nodes,
              const std::optional<std::filesystem::path>& sharedLog = std::nullopt) {
  for (int i = 0; i < kDoors; ++i) {
    auto node = std::make_unique<Node>();
    BoardCaller caller;
    caller.name = "Caller " + std::to_string(i);
    caller.ansi = false;  // plain text, so the transcripts compare as they are
    ASSERT_TRUE(WriteBoard(node->board.path(), LongList(kEntries), caller));
    DoorOptions options;
    options.fossil = "0=fd:3";
    options.callerOnDescriptor3 = true;
    if (sharedLog) options.arguments = {"FILES.LST", sharedLog->string()};
    node->door = std::make_unique<DoorRun>(node->board.path(), options);
    ASSERT_TRUE(node->door->started());
    nodes.push_back(std::move(node));
  }
  std::vector<std::thread> callers;
  for (int i = 0; i < kDoors; ++i) {
    callers.emplace_back(Call, std::ref(*nodes[static_cast<std::size_t>(i)]), i);
  }
  for (std::thread& t : callers) t.join();
}

TEST(Load, AHundredDoorsAtOnceEachServeTheirOwnCallerAndEndNormally) {
  std::vector<std::unique_ptr<Node>> nodes;
  RunNodes(nodes);
  ASSERT_EQ(nodes.size(), static_cast<std::size_t>(kDoors));

  int served = 0;
  for (int i = 0; i < kDoors; ++i) {
    Node& node = *nodes[static_cast<std::size_t>(i)];
    SCOPED_TRACE("node " + std::to_string(i));
    EXPECT_EQ(node.problem, "") << node.door->Transcript();
    if (!node.problem.empty()) continue;
    const std::string line = node.door->caller().Received();
    const std::string date = std::to_string(1 + i % 28);
    EXPECT_TRUE(
        InOrder(line, {kDatePrompt, "Searching for new files since ",
                       (date.size() == 1 ? " " : "") + date + " Apr 91.",
                       MorePromptAfter(kEntriesOnFirstPage), FilesFound(kEntries), kPressEnter}))
        << Printable(line);
    std::vector<std::string> log;
    EXPECT_TRUE(ReadLog(node.board.path(), log));
    EXPECT_EQ(TagsAndTexts(log), RunLog(i));
    if (!HasFailure()) ++served;
  }
  RecordProperty("doors_served", served);
}

// The nodes of a multi-line board often share one activity log. A hundred
// doors appending to it at the same moment used to write lines over each
// other's (some 30 of 300 lines went missing): every line is now whole and
// there, each caller's three in their order.
TEST(Load, AHundredDoorsSharingOneLogLoseNoLineOfIt) {
  TempDir shared;
  std::vector<std::unique_ptr<Node>> nodes;
  RunNodes(nodes, shared.path() / std::string(kLogName));
  ASSERT_EQ(nodes.size(), static_cast<std::size_t>(kDoors));
  for (const auto& node : nodes) EXPECT_EQ(node->problem, "") << node->door->Transcript();

  std::vector<std::string> log;
  ASSERT_TRUE(ReadLog(shared.path(), log));
  const std::vector<std::string> lines = TagsAndTexts(log);
  EXPECT_EQ(lines.size(), 3u * kDoors);
  for (int i = 0; i < kDoors; ++i) {
    std::vector<std::string> own;
    const std::string tag = "TEMBREL Caller " + std::to_string(i) + ":";
    for (const std::string& line : lines) {
      if (line.find(tag) != std::string::npos) own.push_back(line);
    }
    EXPECT_EQ(own, RunLog(i)) << "caller " << i;
  }
}

}  // namespace
}  // namespace tembrel::process_test
