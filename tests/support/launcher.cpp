#include "tests/support/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// The most descriptors one launch hands down; a forked child has no heap
// to grow a list in.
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

// The highest descriptor the new process is given (at least 2).
int HighestTarget(const Launch& launch) {
  int highest = 2;
  for (const auto& d : launch.descriptors) highest = std::max(highest, d.first);
  return highest;
}

// The new process of a forked launch, from fork to exec: only
// async-signal-safe calls, as the starting process may have threads.
// `limits` holds launch.limits as setrlimit takes them.
[[noreturn]] void BecomeForked(const Launch& launch, const rlimit* limits, const char* directory,
                               char** argv, char** envp) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int s : {SIGPIPE, SIGTERM, SIGINT}) ::signal(s, SIG_DFL);
  ::signal(SIGHUP, launch.hangUpIgnored ? SIG_IGN : SIG_DFL);
  for (std::size_t i = 0; i < launch.limits.size(); ++i) {
    if (::setrlimit(launch.limits[i].first, &limits[i]) != 0) {
      ::_exit(125);
    }
  }
  if (launch.detached) {
    ::setsid();
  } else {
    ::setpgid(0, 0);
  }
  // Copy the sources out of the way first, so that a source numbered like
  // another target is not overwritten before it is copied.
  int moved[kMaxDescriptors];
  for (std::size_t i = 0; i < launch.descriptors.size(); ++i) {
    moved[i] = ::fcntl(launch.descriptors[i].second, F_DUPFD, 64);
  }
  for (std::size_t i = 0; i < launch.descriptors.size(); ++i) {
    ::dup2(moved[i], launch.descriptors[i].first);
  }
  ::close_range(static_cast<unsigned>(HighestTarget(launch)) + 1, ~0U, 0);
  if (directory[0] != '\0' && ::chdir(directory) != 0) ::_exit(126);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// The attributes of every posix_spawn launch: no signal blocked, the ones a
// board's shell may have changed back at their defaults, and a process
// group or a session of its own.
void SetAttributes(const Launch& launch, posix_spawnattr_t& attributes) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int s : {SIGPIPE, SIGHUP, SIGTERM, SIGINT}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  int flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (launch.controllingTerminal || launch.detached) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, static_cast<short>(flags));
}

// The descriptors, the terminal and the directory of a posix_spawn launch;
// false when the terminal has no name to open.
bool SetFileActions(const Launch& launch, const std::string& directory,
                    posix_spawn_file_actions_t& actions) {
  // Copied out of the way first, as in the nohup start: above every source
  // and target, so that no copy overwrites a source still to be copied.
  int spare = HighestTarget(launch) + 1;
  for (const auto& d : launch.descriptors) spare = std::max(spare, d.second + 1);
  for (std::size_t i = 0; i < launch.descriptors.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, launch.descriptors[i].second,
                                     spare + static_cast<int>(i));
  }
  for (std::size_t i = 0; i < launch.descriptors.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, spare + static_cast<int>(i),
                                     launch.descriptors[i].first);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, HighestTarget(launch) + 1);
  if (launch.controllingTerminal) {
    // A session leader without a terminal that opens one (without
    // O_NOCTTY) makes it its controlling terminal: standard input is the
    // terminal it was given, opened again by name.
    char name[128];
    int terminal = -1;
    for (const auto& [target, source] : launch.descriptors) {
      if (target == 0) terminal = source;
    }
    if (terminal < 0 || ::ttyname_r(terminal, name, sizeof name) != 0) return false;
    posix_spawn_file_actions_addopen(&actions, 0, name, O_RDWR, 0);
  }
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  return true;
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

// Started with posix_spawn, which creates the process without copying this
// one (glibc's shares the memory until the exec): a copy by fork would be
// charged to the child, so a benchmark's parent with hundreds of doors'
// threads behind it made a cat's CPU three to five times what it is and the first
// byte of a start six times. Only a SIGHUP that starts ignored (the
// nohup case) cannot be asked of posix_spawn without changing this
// process's own disposition first, and resource limits cannot be asked of
// it at all, so those launches alone are started by fork.
void Process::Start(const Launch& launch) {
  // Everything the child needs is made before it is created.
  TextList argv;
  argv.texts.push_back(launch.program);
  argv.texts.insert(argv.texts.end(), launch.arguments.begin(), launch.arguments.end());
  TextList envp;
  FillEnvironment(launch, envp);
  const std::string directory = launch.directory.string();
  char** const arguments = argv.Finish();
  char** const environment = envp.Finish();
  if (launch.descriptors.size() > kMaxDescriptors) return;
  if (launch.hangUpIgnored || !launch.limits.empty()) {
    std::vector<rlimit> limits;
    for (const auto& [resource, soft] : launch.limits) {
      rlimit limit{};
      if (::getrlimit(resource, &limit) != 0) return;
      limit.rlim_cur = soft;
      limits.push_back(limit);
    }
    startTime_ = MonotonicSeconds();
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) BecomeForked(launch, limits.data(), directory.c_str(), arguments, environment);
    ::setpgid(pid, pid);  // also here, so that a kill of the group cannot come too early
    pid_ = pid;
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  SetAttributes(launch, attributes);
  pid_t pid = -1;
  if (SetFileActions(launch, directory, actions)) {
    startTime_ = MonotonicSeconds();
    if (::posix_spawn(&pid, arguments[0], &actions, &attributes, arguments, environment) == 0) {
      pid_ = pid;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

// Waits on a descriptor of the process when the kernel gives one (so the
// end is seen the moment it comes, which the make-list measure times),
// else in steps of 1 ms.
std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int handle =
      pid_ > 0 && !status_ ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1;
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
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (handle >= 0) {
      pollfd end{handle, POLLIN, 0};
      ::poll(&end, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (handle >= 0) ::close(handle);
  return status_;
}

void Process::Signal(int signal) {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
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

std::optional<long> Process::WakeUpsSoFar() const {
  // The third field of a thread's schedstat counts the times it was put on
  // a processor.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  long runs = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long onCpu = 0;
    unsigned long long waiting = 0;
    long slices = 0;
    if (in >> onCpu >> waiting >> slices) {
      runs += slices;
      any = true;
    }
  }
  if (error || !any) return std::nullopt;
  return runs;
}

std::optional<int> RunToEnd(Launch launch, const std::filesystem::path& out,
                            const std::filesystem::path& err) {
  std::vector<int> opened;
  bool openedAll = true;
  for (const auto& [fd, path] : {std::pair{1, &out}, std::pair{2, &err}}) {
    if (path->empty()) continue;
    const int file = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
      openedAll = false;
      continue;
    }
    opened.push_back(file);
    launch.descriptors.emplace_back(fd, file);
  }
  std::optional<int> status;
  if (openedAll) {
    Process process(launch);
    for (const int file : opened) ::close(file);
    opened.clear();
    if (process.started()) status = process.Wait();
  }
  for (const int file : opened) ::close(file);
  if (!status || !WIFEXITED(*status)) return std::nullopt;
  return WEXITSTATUS(*status);
}

}  // namespace tembrel::test
