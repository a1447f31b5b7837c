// Starting a program the way a board starts its door, for the tests and the
// benchmarks alike: a process of its own in the board's directory, with the
// environment and descriptors the board hands down and the signals a door
// may not rely on put back to their defaults. The process is watched from
// here (its end, the CPU it used, its memory) and killed with everything it
// started when the object goes, so a hung door fails its test or its
// measure instead of hanging the run.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tembrel::test {

// The longest a single wait on a started program may take. Only a broken
// door comes near it; a working one answers in well under a second.
inline constexpr std::chrono::milliseconds kGuard{20000};

// Seconds of the monotonic clock, the clock the door's own tick is counted
// from.
double MonotonicSeconds();

// How to start a program.
struct Launch {
  std::string program;                   // full path
  std::vector<std::string> arguments{};  // after the program's own name
  std::filesystem::path directory{};     // working directory; empty: this one
  // Environment changes over our own: a value, or nothing to unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
  // Descriptors of the new process (first) and our descriptors they are
  // copied from (second); one source may serve several. Every other
  // descriptor above 2 is closed (0 to 2 not named here are our own).
  std::vector<std::pair<int, int>> descriptors{};
  // A new session whose controlling terminal is the new process's
  // descriptor 0, as when a sysop starts the door at a terminal.
  bool controllingTerminal = false;
  // A new session without a controlling terminal, as a daemon starts its
  // children.
  bool detached = false;
  // SIGHUP ignored, as under nohup; otherwise every signal starts at its
  // default.
  bool hangUpIgnored = false;
  // Resource limits set in the new process, as a shell's ulimit sets them:
  // the resource (RLIMIT_FSIZE, ...) and its soft limit; the hard limit
  // stays ours. (The resource's type is RLIMIT_FSIZE's, which glibc makes
  // an enumeration of its own.)
  std::vector<std::pair<decltype(RLIMIT_FSIZE), rlim_t>> limits{};
};

// A started program, in a process group of its own (so that everything it
// starts goes with it). Killed and reaped when the object goes.
class Process {
 public:
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The monotonic moment just before the process was created: a start-up
  // measured from it includes creating the process and its exec.
  double startTime() const { return startTime_; }

  // The wait status once the process has ended, or nothing when it is still
  // running at the deadline.
  std::optional<int> Wait(std::chrono::milliseconds timeout = kGuard);
  bool Running() { return !Wait(std::chrono::milliseconds(0)).has_value(); }
  // What the kernel counted for the ended process (its CPU time above all);
  // all zero while it runs.
  const rusage& usage() const { return usage_; }

  // Sends `signal` to the process while it runs.
  void Signal(int signal);

  // The CPU time so far (user and system), from the kernel's scheduler
  // statistics; nothing when they cannot be read (the process has gone).
  std::optional<double> CpuSecondsSoFar() const;
  // The peak resident size so far in KiB (VmHWM of /proc), counted from the
  // exec on; nothing when it cannot be read. (The kernel's ru_maxrss would
  // also count the moments before the exec, when the new process still
  // shares this one's memory.)
  std::optional<long> PeakKiBSoFar() const;
  // How many times the scheduler has run the process so far, all its
  // threads together (the kernel's scheduler statistics): each is a
  // wake-up. Nothing when they cannot be read.
  std::optional<long> WakeUpsSoFar() const;

 private:
  void Start(const Launch& launch);

  pid_t pid_ = -1;
  double startTime_ = 0;
  std::optional<int> status_;
  rusage usage_{};
};

// Runs `launch` to its end, as a shell runs a command with its output
// redirected: standard output and error written to the files `out` and
// `err`, made anew (an empty path leaves the descriptor ours, unless the
// launch names it). No shell reads the paths or the arguments. Answers the
// exit status; nothing when the program did not start, did not end of
// itself within the guard (it is killed then) or was killed by a signal.
std::optional<int> RunToEnd(Launch launch, const std::filesystem::path& out = {},
                            const std::filesystem::path& err = {});

}  // namespace tembrel::test
