// Many nodes of a board at once: the built door started side by side on
// boards of their own, each with its own caller over a socketpair, the
// callers answering on threads of their own, as every line of a large board
// calls at the same moment.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/process/door_process.h"
#include "tests/process/process_board.h"
#include "tools/boardkit/file_list.h"

namespace tembrel::process_test {

// One node: its board, its door and what went wrong on its call.
struct Node {
  TempDir board;
  std::unique_ptr<DoorRun> door;
  std::string problem;  // empty while all is well
};

// The caller on node `node`, a plain-text one.
inline std::string NodeCaller(int node) {
  return "Caller " + std::to_string(node);
}

// Starts `count` doors, node i's on a board of `list` for NodeCaller(i),
// each with `options` and its caller on descriptor 3 (FOSSIL=0=fd:3); once
// all are running, `call(node, i)` answers each on a thread of its own, and
// this returns when every caller is done. A board or a door that did not
// start is a fatal failure.
inline void RunNodes(std::vector<std::unique_ptr<Node>>& nodes, int count,
                     const boardkit::FileList& list, DoorOptions options,
                     void (*call)(Node&, int)) {
  options.fossil = "0=fd:3";
  options.callerOnDescriptor3 = true;
  for (int i = 0; i < count; ++i) {
    auto node = std::make_unique<Node>();
    // Plain text, so that the transcripts compare as they are.
    ASSERT_TRUE(WriteBoard(node->board.path(), list, {.name = NodeCaller(i), .ansi = false}));
    node->door = std::make_unique<DoorRun>(node->board.path(), options);
    ASSERT_TRUE(node->door->started());
    nodes.push_back(std::move(node));
  }
  std::vector<std::thread> callers;
  callers.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    callers.emplace_back(call, std::ref(*nodes[static_cast<std::size_t>(i)]), i);
  }
  for (std::thread& t : callers) t.join();
}

}  // namespace tembrel::process_test
