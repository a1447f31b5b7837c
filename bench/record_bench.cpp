// One update of the door's record (/R) of 100,000 callers, on the real file
// system: the lock taken, the record read, rewritten with the caller's new
// day, written beside, flushed to the disk and renamed over the old one;
// and the look-up of a caller at the start of a call. Each turn updates
// another caller, so every rewrite changes the file.
//
//   BM_RecordUpdate: Goal: update_ms (the median of the turns) at most 50,
//     and memory flat: rss_growth_KiB, the resident size after the last
//     turn against the size after the first, within 1024. Baseline, in turn
//     with the door's: a bare copy of the record in the same 64 KiB pieces,
//     flushed and renamed over it (copy_ms), the floor of any update that
//     replaces the file whole.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "bench/support/bench_machine.h"
#include "bench/support/median.h"
#include "door/door.h"
#include "lister/caller_record.h"
#include "lister/lister_state.h"

namespace {

constexpr int kCallers = 100000;
constexpr int kTurns = 31;

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in KiB.
long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// The baseline: the record copied beside itself, flushed and renamed over.
bool BareCopy(const std::filesystem::path& record) {
  const std::filesystem::path beside = record.string() + ".copy";
  const int in = ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> buffer(64 * 1024);
  while (ok) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got <= 0) break;
    ok = ::write(out, buffer.data(), static_cast<std::size_t>(got)) == got;
  }
  ok = ok && ::fsync(out) == 0;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return ok && ::rename(beside.c_str(), record.c_str()) == 0;
}

using bench::Median;

void BM_RecordUpdate(benchmark::State& state) {
  bench::TempDir dir;
  const std::filesystem::path list = dir.path() / "FILES.LST";
  {
    std::ofstream record(dir.path() / "FILES.REC", std::ios::binary);
    for (int i = 0; i < kCallers; ++i) {
      record << "2026-0" << (1 + i % 9) << "-1" << (i % 10) << " Caller Number " << i << "\r\n";
    }
  }
  const auto recordBytes =
      static_cast<double>(std::filesystem::file_size(dir.path() / "FILES.REC"));

  std::vector<double> updates;
  std::vector<double> lookUps;
  std::vector<double> copies;
  long rssAfterFirst = -1;
  long rssAfterLast = -1;
  int turn = 0;
  for (auto _ : state) {
    updates.clear();
    lookUps.clear();
    copies.clear();
    for (int i = 0; i < kTurns; ++i, ++turn) {
      const double copyStart = Now();
      if (!BareCopy(dir.path() / "FILES.REC")) state.SkipWithError("cannot copy the record");
      copies.push_back((Now() - copyStart) * 1e3);
      bench::SinkMachine machine;
      dovian::Door door(machine.Machine());
      tembrel::ListerState run;
      run.listFileName = list.string();
      run.logFileName = (dir.path() / "TEMBREL.LOG").string();
      run.useRecord = true;
      run.caller.name = "Caller Number " + std::to_string((turn * 7919) % kCallers);
      door.calendar.SetYearRule(dovian::YearRule::kCenturyWindow);
      double lookUp = 0;
      double update = 0;
      machine.Run([&] {
        double start = Now();
        tembrel::LookUpCaller(door, run);
        lookUp = Now() - start;
        start = Now();
        tembrel::RecordCaller(door, run, {2026, 12, 26, 0, 0, 0});
        update = Now() - start;
      });
      lookUps.push_back(lookUp * 1e3);
      updates.push_back(update * 1e3);
      if (rssAfterFirst < 0) rssAfterFirst = StatusKiB("VmRSS:");
    }
    rssAfterLast = StatusKiB("VmRSS:");
  }
  state.counters["update_ms"] = Median(updates);
  state.counters["update_max_ms"] = *std::max_element(updates.begin(), updates.end());
  state.counters["lookup_ms"] = Median(lookUps);
  state.counters["copy_ms"] = Median(copies);
  state.counters["update_vs_copy"] = Median(updates) / Median(copies);
  state.counters["record_MB"] = recordBytes / 1e6;
  state.counters["rss_growth_KiB"] = static_cast<double>(rssAfterLast - rssAfterFirst);
  state.counters["peak_KiB"] = static_cast<double>(StatusKiB("VmHWM:"));
  state.counters["met"] = Median(updates) <= 50 && rssAfterLast - rssAfterFirst <= 1024 ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_RecordUpdate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
