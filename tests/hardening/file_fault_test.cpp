#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/hardening/fault_board.h"

namespace tembrel::hardening {
namespace {

using sim::FileOp;

// One call of the clean run's file record, to be made to fail: the nth
// call of `op` on `name`, and for the log, which of the run's three log
// lines it belongs to.
struct FaultPoint {
  FileOp op;
  std::string name;
  int nth = 0;
  std::size_t logLine = 0;
};

// The number a failing call of each kind answers, as DOS gives them.
std::uint16_t ErrorOf(FileOp op) {
  switch (op) {
    case FileOp::kOpenRead:
    case FileOp::kOpenWrite:
    case FileOp::kCreate:
    case FileOp::kCreateNew:
    case FileOp::kSize:
    case FileOp::kLock:
    case FileOp::kRename:
      return 5;  // access denied
    case FileOp::kRead:
    case FileOp::kSeek:
      return 100;  // read fault
    case FileOp::kWrite:
    case FileOp::kTruncate:
    case FileOp::kFlush:
    case FileOp::kClose:
      return 101;  // write fault
  }
  return 0;
}

// The boards faulted: with the log of earlier callers or without a log
// yet, and in the Opus 1.10 mode or the Maximus 1.02 one.
struct Board {
  const char* name;
  bool withLog;
  bool maximus;
};

void Prepare(FaultBoard& board, const Board& kind) {
  if (!kind.withLog) board.StartWithoutLog();
  if (kind.maximus) board.UseMaximus();
  board.AnswerEveryPrompt();
}

// Every file call of the clean run on `board`, in order.
std::vector<FaultPoint> FaultPoints(const Board& kind) {
  FaultBoard board;
  Prepare(board, kind);
  board.Run();
  const std::string log = board.m.files.Canonical(kLogName);
  std::vector<FaultPoint> points;
  std::map<std::pair<FileOp, std::string>, int> seen;
  std::size_t logOpens = 0;
  for (const sim::FileCall& call : board.m.files.Calls()) {
    FaultPoint point{call.op, call.name, ++seen[{call.op, call.name}], 0};
    // Each log line opens the log once, for appending (or, the first time
    // on a board without a log, to find it missing and create it).
    if (call.name == log && call.op == FileOp::kOpenWrite) ++logOpens;
    point.logLine = logOpens - (logOpens > 0 ? 1 : 0);
    points.push_back(point);
  }
  return points;
}

struct Outcome {
  int status = 0;
  std::vector<std::string> log;
};

// How a run ends when `point` fails, by the exit-status table and the
// error rules.
Outcome Expected(FaultBoard& board, const Board& kind, const FaultPoint& point) {
  const std::uint16_t error = ErrorOf(point.op);
  const std::string& name = point.name;
  if (name == board.m.files.Canonical(kPrmName)) {
    // The reader's error is not looked at. A failed close still filled the
    // image; any other failure leaves the user-file directory empty, and
    // the Opus 1.10 user file is looked for, in vain, in the current
    // directory. The Maximus mode takes only task and port from the file.
    if (point.op == FileOp::kClose || kind.maximus) return {0, kFullLog};
    return {2, {"! Error Reading: LastUs00.DAT"}};
  }
  // Either reader of the caller's record: a failed close is reported like
  // a failed read.
  if (name == board.m.files.Canonical(kUserName)) {
    return {2, {"! Error Reading: LastUs00.DAT"}};
  }
  if (name == board.m.files.Canonical(kLastUserName)) {
    return {2, {"! Error Reading: LastUser.BBS"}};
  }
  if (name == board.m.files.Canonical(kListName)) {
    if (point.op == FileOp::kOpenRead) return {255, {kStartLine, "! TEMBREL FILES.LST not found."}};
    // The list's reads and its close are I/O-checked.
    return {error, {kStartLine}};
  }
  // The log: the failed line is missing (a failed close comes after the
  // line is out), its error stays in the error status, and the next write
  // to the caller fails with it. After the normal end's line nothing more
  // is written, so that run still ends with 0.
  Outcome outcome{point.logLine < 2 ? error : 0, FirstLines(point.logLine)};
  if (point.op == FileOp::kClose) outcome.log.push_back(kFullLog[point.logLine]);
  return outcome;
}

class FileFault : public ::testing::TestWithParam<Board> {};

// Every file operation of a full run, one at a time: opening, sizing,
// reading and closing the parameter file, the user file and the list, and
// every step of every log line. The run ends with 2 when the caller's
// record cannot be read, with 255 when the list is missing, with the
// operation's DOS error number for the list's reads and the log's lines
// (0 when only the normal end's line is lost), as Expected says case by case.
TEST_P(FileFault,
       EveryFailingFileOperationEndsTheRunWithTwoOr255OrItsErrorNumberAndLeavesTheBoardWhole) {
  const Board& kind = GetParam();
  int runs = 0;
  for (const FaultPoint& point : FaultPoints(kind)) {
    SCOPED_TRACE("call " + std::to_string(static_cast<int>(point.op)) + " #" +
                 std::to_string(point.nth) + " on " + point.name);
    FaultBoard board;
    Prepare(board, kind);
    board.m.files.FailNth(point.op, point.name, point.nth, ErrorOf(point.op));

    const sim::RunResult r = board.Run();
    ++runs;

    const Outcome expected = Expected(board, kind, point);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(board.NewLogLines(), expected.log);
    board.ExpectBoardUntouched();
    board.ExpectWithinBound();
    if (HasFailure()) break;
  }
  RecordProperty("faulted_runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Boards, FileFault,
                         ::testing::Values(Board{"Opus110WithItsLog", true, false},
                                           Board{"Opus110WithoutALogYet", false, false},
                                           Board{"Maximus102WithItsLog", true, true}),
                         [](const ::testing::TestParamInfo<Board>& board) {
                           return std::string(board.param.name);
                         });

}  // namespace
}  // namespace tembrel::hardening
