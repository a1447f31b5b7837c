// Many nodes at once: the built door started 100 times side by side, the
// way a large board runs it on every line at the same moment, each with
// its own caller over a socketpair (FOSSIL=0=fd:3) and its own copy of the
// board. Every door must give its caller the whole listing, write its own
// log whole and end with 0; none may see another's files or bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/nodes.h"
#include "tests/process/process_board.h"

namespace tembrel::process_test {
namespace {

constexpr int kDoors = 100;
// One page and a bit: every door is asked "More" once.
constexpr int kEntries = 30;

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

TEST(Load, AHundredDoorsAtOnceEachServeTheirOwnCallerAndEndNormally) {
  std::vector<std::unique_ptr<Node>> nodes;
  RunNodes(nodes, kDoors, LongList(kEntries), {}, Call);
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
  // Every door is given the one log instead of its board's own.
  DoorOptions options;
  options.arguments = {"FILES.LST", (shared.path() / std::string(kLogName)).string()};
  RunNodes(nodes, kDoors, LongList(kEntries), options, Call);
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
