// How soon the caller sees the listing: 200 new entries to an ANSI caller
// over an fd: line, the caller answering Y at each "More" the moment it
// comes. Timed at the caller's end of the socketpair, from its write of
// Enter at the date prompt:
//   page_ms     to the last byte of the first "More [Y/n] : ";
//   listing_ms  to the last byte of "Press Enter", every page answered.
// And the door's CPU over the listing (from the date prompt to "Press
// Enter"), per shown entry.
//
// The baseline, in the same run and on the same kind of line: the replay
// program (support/replay.c), already running at its date prompt, which
// reads each key and answers with the bytes the door answered in one write;
// the same caller talks to it. The door and the replay are run in turn,
// a pair at a time, as often as 11 pairs or 30 s allow; the figures are
// medians, the page's ratio the median of the pairs' ratios.
// Goals: page_ms at most 10 and page_vs_baseline at most 3; listing_ms at
// most 50; cpu_per_entry_ms at most 0.02.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/conversation.h"
#include "bench/support/door_on_line.h"
#include "bench/support/median.h"
#include "tools/boardkit/board_files.h"

namespace {

constexpr int kMostPairs = 11;
constexpr double kBudgetSeconds = 30;

// One listing as the caller saw it.
struct Listing {
  bool ok = false;
  double pageSeconds = 0;
  double listingSeconds = 0;
  double cpuSeconds = 0;  // over the listing
  std::string line;
  bench::Conversation call;
};

Listing Run(const std::filesystem::path& board, const std::vector<std::string>& arguments,
            const std::string& binary) {
  Listing listing;
  bench::DoorRun door(board, bench::OnTheLine(arguments, binary));
  listing.call = bench::Converse(door, bench::YesAtMore());
  const std::optional<bench::DoorEnd> end = bench::Wait(door, 30);
  if (!listing.call.ok || !end || !end->ExitedWith(0)) return listing;
  const std::vector<const bench::Turn*> date = listing.call.At(0);
  const std::vector<const bench::Turn*> more = listing.call.At(1);
  const std::vector<const bench::Turn*> last = listing.call.At(2);
  if (date.size() != 1 || more.empty() || last.size() != 1 || !date[0]->cpu || !last[0]->cpu) {
    return listing;
  }
  listing.pageSeconds = more[0]->arrived - date[0]->answered;
  listing.listingSeconds = last[0]->arrived - date[0]->answered;
  listing.cpuSeconds = *last[0]->cpu - *date[0]->cpu;
  listing.line = bench::LineText(door);
  listing.ok = true;
  return listing;
}

void BM_ListingOverLine(benchmark::State& state) {
  bench::TempDir board;
  bench::ListFacts facts;
  const std::string list = bench::FileListText(bench::kNewPiece, &facts);
  if (!board.ok() || !bench::WriteBoardWithList(board.path(), boardkit::ToBytes(list))) {
    state.SkipWithError("cannot write the board");
    return;
  }
  const std::filesystem::path sent = board.path() / "SENT.BIN";
  std::vector<double> page, pageBase, pageRatio, listing, listingBase, cpu, cpuBase;
  bool sameBytes = true;
  int pairs = 0;
  for (auto _ : state) {
    const double start = bench::MonotonicSeconds();
    while (pairs < kMostPairs &&
           (pairs == 0 || bench::MonotonicSeconds() - start < kBudgetSeconds)) {
      const Listing door = Run(board.path(), bench::DoorArguments(), bench::DoorBinary());
      if (!door.ok || !bench::WriteBytes(sent, door.line)) {
        state.SkipWithError("the door's listing failed");
        return;
      }
      const Listing replay =
          Run(board.path(), bench::ReplayArguments(sent, door.call), bench::ReplayBinary());
      if (!replay.ok) {
        state.SkipWithError("the replay failed");
        return;
      }
      sameBytes = sameBytes && replay.line == door.line;
      page.push_back(door.pageSeconds);
      pageBase.push_back(replay.pageSeconds);
      pageRatio.push_back(door.pageSeconds / replay.pageSeconds);
      listing.push_back(door.listingSeconds);
      listingBase.push_back(replay.listingSeconds);
      cpu.push_back(door.cpuSeconds);
      cpuBase.push_back(replay.cpuSeconds);
      ++pairs;
    }
  }
  const auto entries = static_cast<double>(facts.entries);
  state.counters["entries"] = entries;
  state.counters["pairs"] = pairs;
  state.counters["page_ms"] = bench::Median(page) * 1e3;
  state.counters["page_baseline_ms"] = bench::Median(pageBase) * 1e3;
  state.counters["page_vs_baseline"] = bench::Median(pageRatio);
  state.counters["listing_ms"] = bench::Median(listing) * 1e3;
  state.counters["listing_baseline_ms"] = bench::Median(listingBase) * 1e3;
  state.counters["cpu_per_entry_ms"] = bench::Median(cpu) * 1e3 / entries;
  state.counters["cpu_per_entry_baseline_ms"] = bench::Median(cpuBase) * 1e3 / entries;
  // The replay sent what the door sent: the baseline is the same work.
  state.counters["same_bytes"] = sameBytes ? 1 : 0;
}
BENCHMARK(BM_ListingOverLine)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
