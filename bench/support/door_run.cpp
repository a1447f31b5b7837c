#include "bench/support/door_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>

extern char** environ;

namespace bench {
namespace {

// The part of the door's console kept for reports.
constexpr std::size_t kScreenTailBytes = 8192;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

const std::string& DoorBinary() {
  static const std::string binary = TEMBREL_BINARY;
  return binary;
}

const std::string& OneByteBinary() {
  static const std::string binary = ONE_BYTE_BINARY;
  return binary;
}

double MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool DoorEnd::ExitedWith(int status) const {
  return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == status;
}

double DoorEnd::CpuSeconds() const {
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

DoorRun::DoorRun(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                 const std::string& binary) {
  int line[2];
  int keyboard[2];
  int screen[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) return;
  if (::pipe2(keyboard, O_CLOEXEC) != 0 || ::pipe2(screen, O_CLOEXEC) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    return;
  }
  caller_ = line[0];
  keyboard_ = keyboard[1];
  screen_ = screen[0];

  std::vector<std::string> argumentText{binary};
  argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argumentText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentText;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("FOSSIL=")) continue;
    environmentText.emplace_back(*e);
  }
  environmentText.emplace_back("FOSSIL=0=fd:3");
  std::vector<char*> envp;
  for (std::string& e : environmentText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, keyboard[0], 0);
  posix_spawn_file_actions_adddup2(&actions, screen[1], 1);
  posix_spawn_file_actions_adddup2(&actions, screen[1], 2);
  posix_spawn_file_actions_adddup2(&actions, line[1], 3);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int s : {SIGPIPE, SIGHUP, SIGTERM, SIGINT}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(
      &attributes,
      static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP));

  startTime_ = MonotonicSeconds();
  pid_t pid = -1;
  if (::posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0) {
    pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(line[1]);
  ::close(keyboard[0]);
  ::close(screen[1]);
  if (pid_ > 0) reader_ = std::thread([this] { ReadLoop(); });
}

DoorRun::~DoorRun() {
  if (pid_ > 0 && !end_) {
    ::kill(pid_, SIGKILL);
    int ignored = 0;
    ::waitpid(pid_, &ignored, 0);
  }
  if (reader_.joinable()) {
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &stop, 1);
    reader_.join();
  }
  CloseFd(caller_);
  CloseFd(keyboard_);
  CloseFd(screen_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void DoorRun::ReadLoop() {
  char buffer[65536];
  bool lineOpen = true;
  bool screenOpen = true;
  while (lineOpen || screenOpen) {
    pollfd fds[3] = {{wake_[0], POLLIN, 0},
                     {lineOpen ? caller_ : -1, POLLIN, 0},
                     {screenOpen ? screen_ : -1, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      const ssize_t got = ::read(caller_, buffer, sizeof buffer);
      const double at = MonotonicSeconds();
      std::lock_guard lock(mutex_);
      if (got > 0) {
        line_.append(buffer, static_cast<std::size_t>(got));
        arrivals_.emplace_back(line_.size(), at);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        lineOpen = false;
        lineEnded_ = true;
      }
      arrived_.notify_all();
    }
    if (fds[2].revents != 0) {
      const ssize_t got = ::read(screen_, buffer, sizeof buffer);
      if (got > 0) {
        std::lock_guard lock(mutex_);
        screenTail_.append(buffer, static_cast<std::size_t>(got));
        if (screenTail_.size() > 2 * kScreenTailBytes) {
          screenTail_.erase(0, screenTail_.size() - kScreenTailBytes);
        }
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        screenOpen = false;
      }
    }
  }
}

std::optional<std::size_t> DoorRun::WaitForAny(const std::vector<std::string_view>& texts,
                                               double timeoutSeconds, double& at) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  std::unique_lock lock(mutex_);
  for (;;) {
    std::size_t best = std::string::npos;
    std::size_t which = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::size_t found = line_.find(texts[i], cursor_);
      if (found < best) {
        best = found;
        which = i;
      }
    }
    if (best != std::string::npos) {
      cursor_ = best + texts[which].size();
      // The piece that brought the last byte of the text.
      const auto piece =
          std::upper_bound(arrivals_.begin(), arrivals_.end(), cursor_ - 1,
                           [](std::size_t offset, const auto& a) { return offset < a.first; });
      at = piece != arrivals_.end() ? piece->second : MonotonicSeconds();
      return which;
    }
    if (lineEnded_) return std::nullopt;
    if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  }
}

std::optional<double> DoorRun::WaitFor(std::string_view text, double timeoutSeconds) {
  double at = 0;
  if (!WaitForAny({text}, timeoutSeconds, at)) return std::nullopt;
  return at;
}

std::optional<double> DoorRun::WaitForFirstByte(double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_until(lock, deadline, [&] { return !arrivals_.empty() || lineEnded_; }) ||
      arrivals_.empty()) {
    return std::nullopt;
  }
  return arrivals_.front().second;
}

bool DoorRun::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(caller_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<double> DoorRun::CpuSecondsSoFar() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
  std::uint64_t runNanos = 0;
  if (!(in >> runNanos)) return std::nullopt;
  return static_cast<double>(runNanos) * 1e-9;
}

std::optional<long> DoorRun::PeakKiBSoFar() const {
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

std::optional<DoorEnd> DoorRun::Wait(double timeoutSeconds) {
  if (end_ || pid_ <= 0) return end_;
  const double deadline = MonotonicSeconds() + timeoutSeconds;
  for (;;) {
    DoorEnd end;
    const pid_t done = ::wait4(pid_, &end.waitStatus, WNOHANG, &end.usage);
    if (done == pid_) {
      end_ = end;
      return end_;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (MonotonicSeconds() >= deadline) return std::nullopt;
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

std::optional<DoorEnd> DoorRun::Stop() {
  if (pid_ > 0 && !end_) ::kill(pid_, SIGTERM);
  return Wait(10);
}

std::string DoorRun::LineText() const {
  std::lock_guard lock(mutex_);
  return line_;
}

std::string DoorRun::ScreenTail() const {
  std::lock_guard lock(mutex_);
  return screenTail_;
}

}  // namespace bench
