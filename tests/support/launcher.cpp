#include "tests/support/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace tembrel::test {
namespace {

// The most descriptors one launch hands down; the child has no heap to
// grow a list in.
constexpr std::size_t kMaxDescriptors = 16;

// Storage for an argv or envp: the texts, and the pointers exec wants.
struct TextList {
  std::vector<std::string> texts;
  std::vector<char*> pointers;

  char** Finish() {
    for (std::string& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers.data();
  }
};

// Our environment with the launch's changes made.
void FillEnvironment(const Launch& launch, TextList& list) {
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& change : launch.environment) overridden |= change.first == name;
    if (!overridden) list.texts.emplace_back(entry);
  }
  for (const auto& [name, value] : launch.environment) {
    if (value) list.texts.push_back(name + "=" + *value);
  }
}

// The new process, from fork to exec: only async-signal-safe calls, as the
// starting process may have threads.
[[noreturn]] void BecomeProgram(const Launch& launch, const char* directory, char** argv,
                                char** envp) {
  // A board's shell may have blocked or ignored signals; the door must not
  // depend on that, so it starts from the defaults.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int s : {SIGPIPE, SIGHUP, SIGTERM, SIGINT}) ::signal(s, SIG_DFL);
  if (launch.hangUpIgnored) ::signal(SIGHUP, SIG_IGN);
  if (launch.controllingTerminal || launch.detached) {
    ::setsid();
  } else {
    ::setpgid(0, 0);
  }
  // Copy the sources out of the way first, so that a source numbered like
  // another target is not overwritten before it is copied.
  int moved[kMaxDescriptors];
  int highest = 2;
  const std::size_t count = std::min(launch.descriptors.size(), kMaxDescriptors);
  for (std::size_t i = 0; i < count; ++i) {
    moved[i] = ::fcntl(launch.descriptors[i].second, F_DUPFD, 64);
    highest = std::max(highest, launch.descriptors[i].first);
  }
  for (std::size_t i = 0; i < count; ++i) ::dup2(moved[i], launch.descriptors[i].first);
  ::close_range(static_cast<unsigned>(highest) + 1, ~0U, 0);
  if (launch.controllingTerminal) ::ioctl(0, TIOCSCTTY, 0);
  if (directory[0] != '\0' && ::chdir(directory) != 0) ::_exit(126);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

double MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Process::Process(const Launch& launch) {
  Start(launch);
}

Process::~Process() {
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int ignored = 0;
    ::waitpid(pid_, &ignored, 0);
  }
}

// Started with fork rather than posix_spawn: the terminal tests need a new
// session whose controlling terminal is the door's standard input (setsid,
// then TIOCSCTTY), and the nohup case a SIGHUP that starts ignored, which
// posix_spawn can only give by changing this process's own disposition
// first. The benchmarks use the same start so that what they measure is how
// the tests run the door; their parent is a small process, so fork's copy
// of its page tables costs little, and the door and the baseline program
// they compare it with pay it alike.
void Process::Start(const Launch& launch) {
  // Everything the child needs is made before fork.
  TextList argv;
  argv.texts.push_back(launch.program);
  argv.texts.insert(argv.texts.end(), launch.arguments.begin(), launch.arguments.end());
  TextList envp;
  FillEnvironment(launch, envp);
  const std::string directory = launch.directory.string();
  char** const arguments = argv.Finish();
  char** const environment = envp.Finish();
  if (launch.descriptors.size() > kMaxDescriptors) return;

  startTime_ = MonotonicSeconds();
  const pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) BecomeProgram(launch, directory.c_str(), arguments, environment);
  ::setpgid(pid, pid);  // also here, so that a kill of the group cannot come too early
  pid_ = pid;
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      status_ = status;
      usage_ = usage;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return status_;
}

void Process::Signal(int signal) {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

bool Process::SleepsAgain(long times, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const long start = Sleeps();
  while (Running()) {
    if (start >= 0 && Sleeps() >= start + times) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

long Process::Sleeps() const {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
  if (status == nullptr) return -1;
  long count = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &count) == 1) break;
  }
  std::fclose(status);
  return count;
}

std::optional<double> Process::CpuSecondsSoFar() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
  std::uint64_t runNanos = 0;
  if (!(in >> runNanos)) return std::nullopt;
  return static_cast<double>(runNanos) * 1e-9;
}

std::optional<long> Process::PeakKiBSoFar() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string field;
  while (in >> field) {
    if (field == "VmHWM:") {
      long kib = 0;
      if (in >> kib) return kib;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace tembrel::test
