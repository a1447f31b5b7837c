// The built door run the way a board runs it, for the process-level
// measures: started in the board's directory with FOSSIL=0=fd:3, the
// caller at the other end of a socketpair on descriptor 3, the console on
// pipes held here (a keyboard on which nobody types, a screen that is read
// and thrown away). Every byte that reaches the caller is kept with the
// moment it arrived, so a measure can say when a text was on the caller's
// screen. Times are seconds of the monotonic clock, the clock the door's
// own tick is counted from. The process is started by the launcher the
// tests use (tests/support/launcher.h), so a measure runs the door the way
// the tests run it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/launcher.h"

namespace bench {

// Seconds of the monotonic clock.
using tembrel::test::MonotonicSeconds;

// The built door (or the one TEMBREL_BENCH_DOOR names, to measure another
// build the same way), a C program that writes one byte on descriptor 3 and
// ends (the least any program started on the line can do), and the replay
// program (support/replay.c) that sends a door's bytes again, a piece for
// each key of the caller.
const std::string& DoorBinary();
const std::string& OneByteBinary();
const std::string& ReplayBinary();

// How a door process ended.
struct DoorEnd {
  int waitStatus = 0;
  rusage usage{};

  bool ExitedWith(int status) const;
  double CpuSeconds() const;
};

class DoorRun {
 public:
  // Starts the door in `directory` with `arguments`; `binary` puts another
  // program in the door's place, for a baseline run the same way.
  // `lineOnStandardOutput` hands the line down as descriptor 1 as well, for
  // a program such as cat that writes only there.
  DoorRun(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
          const std::string& binary = DoorBinary(), bool lineOnStandardOutput = false);
  // A door still running is killed.
  ~DoorRun();
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  bool started() const { return process_ && process_->started(); }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  // The moment just before the process was started.
  double startTime() const { return process_ ? process_->startTime() : 0; }

  // Waits until `text` has reached the caller after the end of the last
  // match; answers the moment its last byte arrived. Nothing when the
  // deadline passed or the line ended first.
  std::optional<double> WaitFor(std::string_view text, double timeoutSeconds);
  // Waits for whichever of `texts` comes first after the last match;
  // answers its index and sets `at` to the moment it was complete.
  std::optional<std::size_t> WaitForAny(const std::vector<std::string_view>& texts,
                                        double timeoutSeconds, double& at);
  // The moment the first byte reached the caller.
  std::optional<double> WaitForFirstByte(double timeoutSeconds);
  // The caller types `bytes`.
  bool Send(std::string_view bytes);
  // Waits until the door has closed its end of the line (or ended); answers
  // the moment the caller saw the end.
  std::optional<double> WaitForLineEnd(double timeoutSeconds);
  // Where the last match ended in the line's bytes.
  std::size_t Cursor() const;

  // The door's CPU time so far (tembrel::test::Process::CpuSecondsSoFar).
  std::optional<double> CpuSecondsSoFar() const;
  // How many times the scheduler has run the door so far, all its threads
  // together (the kernel's scheduler statistics): each is a wake-up.
  std::optional<long> WakeUpsSoFar() const;
  // The door's peak resident size so far in KiB
  // (tembrel::test::Process::PeakKiBSoFar).
  std::optional<long> PeakKiBSoFar() const;

  // Waits for the door to end, and then for its end of the line to close,
  // so that LineText holds every byte it sent; nothing at the deadline.
  std::optional<DoorEnd> Wait(double timeoutSeconds);
  // Ends the door with SIGTERM (the board's "stop now") and reaps it.
  std::optional<DoorEnd> Stop();

  // The line's bytes and the door's console, for reports.
  std::string LineText() const;
  std::string ScreenTail() const;

 private:
  void ReadLoop();

  std::unique_ptr<tembrel::test::Process> process_;
  int caller_ = -1;    // our end of the socketpair
  int keyboard_ = -1;  // write end of the door's standard input
  int screen_ = -1;    // read end of the door's standard output and error
  int wake_[2] = {-1, -1};
  std::thread reader_;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::string line_;
  // End offset in line_ and arrival moment of each piece received.
  std::vector<std::pair<std::size_t, double>> arrivals_;
  std::size_t cursor_ = 0;
  bool lineEnded_ = false;
  double lineEndedAt_ = 0;
  std::string screenTail_;
  std::optional<DoorEnd> end_;
};

}  // namespace bench
