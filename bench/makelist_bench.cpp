// How fast make-list writes the list of a big board, measured against the
// plainest walk of the same tree a sysop could run: find printing every
// file's size, change time and path. Both run as processes over the same
// generated tree (warm in the page cache after a first turn each), one
// after the other, so the figure to read is the ratio. Each side counts its
// fastest turn: on a shared machine noise only ever adds time.
//
//   BM_MakeListAgainstFind: 100,000 files in 20 areas, each area with a
//     FILES.BBS that describes every file (every tenth description long
//     enough for continuation lines), names of all kinds (DOS names, long
//     names, UTF-8). make-list writes the whole list and flushes it to the
//     disk; find writes to /dev/null. Goal: makelist_vs_find at most 2.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_board.h"
#include "tests/support/launcher.h"

namespace {

constexpr int kAreas = 20;
constexpr int kFilesPerArea = 5000;
constexpr int kTurns = 7;

// The name of file `i` of an area: mostly DOS names, some long ones, some
// with characters beyond ASCII, as a board of today has them.
std::string FileName(int i) {
  char name[64];
  switch (i % 10) {
    case 0:
      std::snprintf(name, sizeof name, "upload-%05d-source-code.tar.gz", i);
      break;
    case 1:
      std::snprintf(name, sizeof name, "caf\xC3\xA9-%05d.txt", i);
      break;
    default:
      std::snprintf(name, sizeof name, "FILE%05d.ZIP", i);
  }
  return name;
}

// A file of `size` bytes that takes no room (sparse), changed at `when`.
bool PutSparseFile(const std::filesystem::path& path, off_t size, time_t when) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const timespec times[2] = {{when, 0}, {when, 0}};
  const bool ok = ::ftruncate(fd, size) == 0 && ::futimens(fd, times) == 0;
  return ::close(fd) == 0 && ok;
}

// The board: AREAS naming area01 to area20, each with its files and
// FILES.BBS, under `root`.
bool WriteBoard(const std::filesystem::path& root) {
  std::ofstream areas(root / "AREAS");
  std::uint32_t seed = 12345;
  for (int a = 1; a <= kAreas; ++a) {
    char dirName[16];
    std::snprintf(dirName, sizeof dirName, "area%02d", a);
    const std::filesystem::path dir = root / dirName;
    std::filesystem::create_directory(dir);
    areas << "Area number " << a << " | " << dirName << "\n";
    std::ofstream bbs(dir / "FILES.BBS", std::ios::binary);
    for (int i = 0; i < kFilesPerArea; ++i) {
      seed = seed * 1103515245u + 12345u;
      const std::string name = FileName(i);
      const auto size = static_cast<off_t>(seed % 5000000u);
      // Spread over the years 1995 to 2026.
      const auto when = static_cast<time_t>(788918400 + seed % 1000000000u);
      if (!PutSparseFile(dir / name, size, when)) return false;
      bbs << (name.find(' ') == std::string::npos ? name : "\"" + name + "\"")
          << "  Description of file " << i << " of area " << a << "\r\n";
      if (i % 10 == 0) {
        bbs << "  | a second line that makes it long enough to go on in the list's own\r\n"
               "  | continuation lines, as sysops write them\r\n";
      }
    }
    if (!bbs) return false;
  }
  return static_cast<bool>(areas);
}

// Runs `arguments` with standard output on /dev/null; answers the seconds
// it took, or a negative number when it did not end with status 0.
double TimedRun(const std::vector<std::string>& arguments) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return -1;
  tembrel::test::Launch launch{arguments.front(), {arguments.begin() + 1, arguments.end()}};
  launch.descriptors = {{1, null}};
  tembrel::test::Process process(launch);
  ::close(null);
  const std::optional<int> status = process.Wait(std::chrono::minutes(5));
  if (!status) return -1;
  const double seconds = tembrel::test::MonotonicSeconds() - process.startTime();
  return WIFEXITED(*status) && WEXITSTATUS(*status) == 0 ? seconds : -1;
}

std::size_t LinesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

void BM_MakeListAgainstFind(benchmark::State& state) {
  static bench::TempDir dir;
  static const bool written = dir.ok() && WriteBoard(dir.path());
  if (!written) {
    state.SkipWithError("cannot write the board's areas");
    return;
  }
  const std::string list = (dir.path() / "FILES.LST").string();
  const std::vector<std::string> makeList = {TEMBREL_MAKE_LIST, (dir.path() / "AREAS").string(),
                                             list};
  const std::vector<std::string> find = {"/usr/bin/find", dir.path().string(), "-printf",
                                         "%s %T@ %p\\n"};
  double fastestMakeList = 1e9;
  double fastestFind = 1e9;
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      const double walked = TimedRun(find);
      const double listed = TimedRun(makeList);
      if (walked < 0 || listed < 0) {
        state.SkipWithError("find or make-list failed");
        return;
      }
      fastestFind = std::min(fastestFind, walked);
      fastestMakeList = std::min(fastestMakeList, listed);
    }
  }
  state.counters["makelist_vs_find"] = fastestMakeList / fastestFind;
  state.counters["makelist_ms"] = fastestMakeList * 1e3;
  state.counters["find_ms"] = fastestFind * 1e3;
  state.counters["files"] = kAreas * kFilesPerArea;
  state.counters["list_lines"] = static_cast<double>(LinesOf(list));
  state.counters["list_MB"] = static_cast<double>(std::filesystem::file_size(list)) / 1e6;
}
BENCHMARK(BM_MakeListAgainstFind)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
