// How fast the door walks a file list, measured against the floor any
// reader of the same bytes has: one pass that finds every line end with
// memchr. Both run in the same benchmark, one after the other on the same
// file (warm in the page cache), so the figure to read is the ratio, not a
// time that depends on how busy the machine is. Each side counts its
// fastest turn: on a shared machine noise only ever adds time.
//
//   BM_ScanNothingNew: a 200 MB list in which no entry is new, the case of
//     a caller who looks every day. Goal: scan_vs_split at most 3.
//   BM_ScanEveryEntryNew: a list in which every entry is new, shown on a
//     console that throws the bytes away, so what is left is the door's own
//     work per entry (columns, colours, pager). Read ns_per_entry.
//   BM_ScanNothingNewUnderTheWindow: the first, with the door's /Y (the
//     century window and the unsigned comparison). Goal: the same
//     scan_vs_split as without it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/bench_machine.h"
#include "lister/file_list_scan.h"
#include "lister/lister_state.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A generated list in a temporary directory, kept for the whole run.
struct GeneratedList {
  bench::TempDir dir;
  std::filesystem::path path;
  bench::ListFacts facts;
  bool ok = false;

  explicit GeneratedList(const bench::ListShape& shape) {
    path = dir.path() / std::string(bench::kListName);
    ok = dir.ok() && bench::FreeBytes(dir.path()) > shape.targetBytes + 256 * kMiB &&
         bench::WriteFileList(path, shape, facts);
  }
};

// The baseline: every line end of the file found with memchr, the file
// read in the same 64 KiB pieces the door's file layer reads. Answers the
// number of lines, so that the work cannot be left out.
std::uint64_t BareLineSplit(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<char> buffer(64 * 1024);
  std::uint64_t lines = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    const char* at = buffer.data();
    const char* end = at + got;
    while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
      ++lines;
      at = static_cast<const char*>(found) + 1;
    }
  }
  ::close(fd);
  return lines;
}

// One ScanFileList over `path` on a machine with the real file system and a
// console that counts the bytes away; `seconds` is the time the scan took
// (the library's start-up before it is not counted). Answers the entries
// shown, or -1 when the program ended instead of returning.
std::int32_t Scan(const std::filesystem::path& path, std::size_t prompts, double& seconds,
                  dovian::YearRule years) {
  bench::SinkMachine machine;
  // Enough answers for every "More" prompt the listing can bring.
  machine.AnswerPrompts(prompts);
  dovian::Door door(machine.Machine());
  tembrel::ListerState state;
  state.listFileName = path.string();
  state.logFileName = (path.parent_path() / std::string(bench::kLogName)).string();
  state.lastLoginPacked = bench::CallerThreshold();
  door.calendar.SetYearRule(years);
  double start = 0;
  const bool ended = machine.Run([&] {
    door.LibraryStartup();
    start = Now();
    tembrel::ScanFileList(door, state);
  });
  seconds = Now() - start;
  return ended ? -1 : state.filesShown;
}

// The fastest of the turns each side took, in seconds.
struct Fastest {
  double split = 1e9;
  double scan = 1e9;
};

// One turn of each: the bare split, then the scan (answering `prompts`
// "More" prompts). Answers the entries the scan showed.
std::int32_t TakeTurns(const std::filesystem::path& path, std::size_t prompts, Fastest& fastest,
                       dovian::YearRule years = dovian::YearRule::kNineteenHundreds) {
  const double start = Now();
  benchmark::DoNotOptimize(BareLineSplit(path));
  fastest.split = std::min(fastest.split, Now() - start);
  double scan = 0;
  const std::int32_t shown = Scan(path, prompts, scan, years);
  fastest.scan = std::min(fastest.scan, scan);
  return shown;
}

void ScanNothingNew(benchmark::State& state, dovian::YearRule years) {
  static GeneratedList list({.targetBytes = 200 * kMiB, .areas = 4, .allNew = false});
  if (!list.ok) {
    state.SkipWithError("cannot write the 200 MB list (disk space?)");
    return;
  }
  BareLineSplit(list.path);  // into the page cache
  Fastest fastest;
  for (auto _ : state) {
    if (TakeTurns(list.path, 0, fastest, years) != 0) {
      state.SkipWithError("the list was meant to have no new entry");
    }
  }
  const auto bytes = static_cast<double>(list.facts.bytes);
  state.counters["scan_vs_split"] = fastest.scan / fastest.split;
  state.counters["scan_MBps"] = bytes / fastest.scan / 1e6;
  state.counters["split_MBps"] = bytes / fastest.split / 1e6;
  state.counters["list_MB"] = bytes / 1e6;
}
void BM_ScanNothingNew(benchmark::State& state) {
  ScanNothingNew(state, dovian::YearRule::kNineteenHundreds);
}
BENCHMARK(BM_ScanNothingNew)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same list under /Y: its years of the 1990s read the same through the
// window, so the same entries are old and only the rule's cost shows.
void BM_ScanNothingNewUnderTheWindow(benchmark::State& state) {
  ScanNothingNew(state, dovian::YearRule::kCenturyWindow);
}
BENCHMARK(BM_ScanNothingNewUnderTheWindow)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ScanEveryEntryNew(benchmark::State& state) {
  static GeneratedList list({.targetBytes = 20 * kMiB, .areas = 4, .allNew = true});
  if (!list.ok) {
    state.SkipWithError("cannot write the list");
    return;
  }
  BareLineSplit(list.path);
  // Enough answers for every prompt: one comes after every 23 lines.
  const auto prompts = static_cast<std::size_t>(list.facts.entries / 20 + 10);
  Fastest fastest;
  for (auto _ : state) {
    if (static_cast<std::uint64_t>(TakeTurns(list.path, prompts, fastest)) != list.facts.entries) {
      state.SkipWithError("not every entry was shown");
    }
  }
  const auto entries = static_cast<double>(list.facts.entries);
  state.counters["ns_per_entry"] = fastest.scan / entries * 1e9;
  state.counters["scan_vs_split"] = fastest.scan / fastest.split;
  state.counters["split_ns_per_line"] = fastest.split / static_cast<double>(list.facts.lines) * 1e9;
  state.counters["entries"] = entries;
}
BENCHMARK(BM_ScanEveryEntryNew)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
