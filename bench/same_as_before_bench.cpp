// Whether a faster door still says the same: whole calls on the sample
// boards (examples/) and on the boards the other measures use, each with a
// caller who answers every prompt the moment it comes, on the build being
// measured: every byte the caller received against the process tests'
// recording of the same call (tests/process/recordings, made before the
// door's waits changed), the exit status and the log's lines (their time
// stamps aside). The call that waits out the time-out is checked by
// waiting_bench.cpp. Goal: same_as_before 1; the label says what differs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/before.h"
#include "bench/support/bench_board.h"
#include "bench/support/conversation.h"
#include "bench/support/door_on_line.h"
#include "tools/boardkit/board_files.h"

namespace {

namespace fs = std::filesystem;

struct WholeCall {
  std::string recording;
  std::function<bool(const fs::path&)> board;  // writes the board into a directory
  std::vector<std::string> arguments;
  std::string caller;  // the name the log gives
  int found;           // the entries the log counts
};

std::function<bool(const fs::path&)> SampleBoard(const std::string& name) {
  return [name](const fs::path& directory) {
    std::error_code error;
    fs::copy(fs::path(TEMBREL_SAMPLE_BOARDS) / name, directory,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return !error;
  };
}

std::function<bool(const fs::path&)> BenchBoard(boardkit::Bytes list) {
  return [list = std::move(list)](const fs::path& directory) {
    return bench::WriteBoardWithList(directory, list);
  };
}

std::vector<WholeCall> Calls() {
  const std::vector<std::string> arguments = bench::DoorArguments();
  std::vector<std::string> century = arguments;
  century.emplace_back("/Y");
  return {
      {"SampleBoardWholeCall.line", SampleBoard("board"), arguments, "John Doe", 36},
      {"Sample2026WholeCall.line", SampleBoard("board-2026"), century, "Jane Roe", 8},
      {"Listing200WholeCall.line",
       BenchBoard(boardkit::ToBytes(bench::FileListText(bench::kNewPiece))), arguments, "John Doe",
       200},
      {"WholeRun40WholeCall.line", BenchBoard(bench::FortyEntryList()), arguments, "John Doe", 40},
      {"DoorsAtOnceWholeCall.line", BenchBoard(bench::NodeList()), arguments, "John Doe", 60},
  };
}

void BM_SameAsBefore(benchmark::State& state) {
  int calls = 0;
  int same = 0;
  std::string differences;
  for (auto _ : state) {
    for (const WholeCall& whole : Calls()) {
      ++calls;
      bench::TempDir board;
      if (!board.ok() || !whole.board(board.path())) {
        state.SkipWithError(("cannot write the board of " + whole.recording).c_str());
        return;
      }
      bench::DoorRun door(board.path(), bench::OnTheLine(whole.arguments));
      const bench::Conversation call = bench::Converse(door, bench::YesAtMore(), 60);
      const std::optional<bench::DoorEnd> end = bench::Wait(door, 30);
      if (!call.ok || !end || !bench::WaitForLineEnd(door, 10)) {
        differences += whole.recording + ": the call did not end; ";
        continue;
      }
      const std::vector<std::string> log = {
          "+ TEMBREL " + whole.caller + ": start.",
          "  TEMBREL " + whole.caller + ": " + std::to_string(whole.found) + " files found.",
          "- TEMBREL " + whole.caller + ": Normal ending."};
      const std::optional<std::string> difference = bench::DifferenceFromBefore(
          bench::TestRecording(whole.recording),
          bench::RecordOf(door, *end, board.path() / std::string(bench::kLogName)), 0, log);
      if (difference) {
        differences += whole.recording + ": " + *difference + "; ";
      } else {
        ++same;
      }
    }
  }
  state.counters["calls"] = calls;
  state.counters["same_calls"] = same;
  state.counters["same_as_before"] = same == calls ? 1 : 0;
  if (!differences.empty()) state.SetLabel(differences);
}
BENCHMARK(BM_SameAsBefore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
