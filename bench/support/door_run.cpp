/*
 * Runs a program with a socket pair as its line and pipes as its console, and records what it
 * sends. A reader thread appends the line's bytes and their arrival times under a mutex and wakes
 * the waiting methods. Text searches start at a cursor that moves past each match, so texts must
 * be awaited in the order they arrive. The process's end is kept once known, and later calls
 * answer from it.
 */
#include "bench/support/door_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace bench {
namespace {

// The part of the door's console kept for reports.
constexpr std::size_t kScreenTailBytes = 8192;
// How long the end of the line may come after the process's end (later
// only when something the process started still holds the line).
constexpr double kLineEndAfterExitSeconds = 5;

// Resetting the caller's variable to -1 makes a second call harmless.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

const std::string& DoorBinary() {
  // The environment is read on the first call only; a variable that is set but empty counts as
  // unset.
  static const std::string binary = [] {
    const char* other = std::getenv("TEMBREL_BENCH_DOOR");
    return std::string(other != nullptr && *other != '\0' ? other : TEMBREL_BINARY);
  }();
  return binary;
}

const std::string& OneByteBinary() {
  static const std::string binary = ONE_BYTE_BINARY;
  return binary;
}

const std::string& ReplayBinary() {
  static const std::string binary = REPLAY_BINARY;
  return binary;
}

// A process ended by a signal matches no status, not even 0.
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
                 const std::string& binary, bool lineOnStandardOutput) {
  int line[2];
  int keyboard[2];
  int screen[2];
  // Close-on-exec keeps the caller's end out of the started program. If the program held a copy,
  // closing our end would not end the line for it.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) return;
  if (::pipe2(keyboard, O_CLOEXEC) != 0 || ::pipe2(screen, O_CLOEXEC) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    return;
  }
  caller_ = line[0];
  keyboard_ = keyboard[1];
  screen_ = screen[0];

  tembrel::test::Launch launch{binary, arguments, directory, {{"FOSSIL", "0=fd:3"}}};
  // Standard error goes to the screen pipe in both cases, so console messages do not mix with the
  // line's bytes.
  launch.descriptors = {{0, keyboard[0]},
                        {1, lineOnStandardOutput ? line[1] : screen[1]},
                        {2, screen[1]},
                        {3, line[1]}};
  // The child's ends are closed here right after the start; while this process held copies, the
  // reader would not see the line or the screen end.
  process_ = std::make_unique<tembrel::test::Process>(launch);
  ::close(line[1]);
  ::close(keyboard[0]);
  ::close(screen[1]);
  if (process_->started()) reader_ = std::thread([this] { ReadLoop(); });
}

DoorRun::~DoorRun() {
  // The order matters: the process goes first, then the reader is woken and joined, and only then
  // are the descriptors closed that the reader polls.
  process_.reset();  // kills a door still running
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
    // poll() skips a negative descriptor. A stream that has ended is masked this way, since its
    // hang-up would otherwise be reported at once on every round and keep the loop spinning.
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
      // The moment is taken before the lock, so waiting for the mutex does not make the bytes look
      // later than they were.
      const double at = MonotonicSeconds();
      std::lock_guard lock(mutex_);
      if (got > 0) {
        line_.append(buffer, static_cast<std::size_t>(got));
        // Pieces of 100 and 50 bytes are stored with end offsets 100 and 150, so the list stays
        // sorted for the binary search in WaitForAny.
        arrivals_.emplace_back(line_.size(), at);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // The end is announced like an arrival, so that waiters give up at once instead of
        // sleeping until their deadline.
        lineOpen = false;
        lineEnded_ = true;
        lineEndedAt_ = at;
      }
      arrived_.notify_all();
    }
    if (fds[2].revents != 0) {
      const ssize_t got = ::read(screen_, buffer, sizeof buffer);
      if (got > 0) {
        std::lock_guard lock(mutex_);
        screenTail_.append(buffer, static_cast<std::size_t>(got));
        // Trimming waits until the tail passes 16384 bytes and then cuts it to the last 8192, so
        // the erase does not run on every read.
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
    // The earliest match wins, and on a tie the lower index. A text not found gives npos, the
    // largest value, which is never below `best`.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::size_t found = line_.find(texts[i], cursor_);
      if (found < best) {
        best = found;
        which = i;
      }
    }
    if (best != std::string::npos) {
      // The last byte of the match is at cursor_ - 1. With pieces ending at 100 and 150, a match
      // ending at 100 looks up offset 99 and gets the first piece; one ending at 101 looks up 100
      // and gets the second.
      cursor_ = best + texts[which].size();
      // The piece that brought the last byte of the text.
      const auto piece =
          std::upper_bound(arrivals_.begin(), arrivals_.end(), cursor_ - 1,
                           [](std::size_t offset, const auto& a) { return offset < a.first; });
      at = piece != arrivals_.end() ? piece->second : MonotonicSeconds();
      return which;
    }
    // Tested after the search, so a text that came before the line ended is still found.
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
  // The end of the line also ends this wait, and without any arrival the answer is nothing. The
  // cursor stays where it was.
  if (!arrived_.wait_until(lock, deadline, [&] { return !arrivals_.empty() || lineEnded_; }) ||
      arrivals_.empty()) {
    return std::nullopt;
  }
  return arrivals_.front().second;
}

bool DoorRun::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed line into an error return; SIGPIPE would by default kill the
    // whole benchmark. A partial send continues with the rest.
    const ssize_t sent = ::send(caller_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<double> DoorRun::WaitForLineEnd(double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_until(lock, deadline, [&] { return lineEnded_; })) return std::nullopt;
  return lineEndedAt_;
}

std::size_t DoorRun::Cursor() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}

std::optional<long> DoorRun::WakeUpsSoFar() const {
  if (!started()) return std::nullopt;
  // The third field of a thread's schedstat counts the times it was put on
  // a processor.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid()) + "/task";
  std::error_code error;
  long runs = 0;
  bool any = false;
  // Adds up the threads listed at this moment. One whose statistics cannot be read is skipped, and
  // the answer is nothing only when the directory cannot be opened or no thread could be read.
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

std::optional<double> DoorRun::CpuSecondsSoFar() const {
  if (!started()) return std::nullopt;
  return process_->CpuSecondsSoFar();
}

std::optional<long> DoorRun::PeakKiBSoFar() const {
  if (!started()) return std::nullopt;
  return process_->PeakKiBSoFar();
}

std::optional<DoorEnd> DoorRun::Wait(double timeoutSeconds) {
  // A child can be reaped only once, so later calls return the stored end without waiting.
  if (end_ || !started()) return end_;
  const std::optional<int> status =
      process_->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::duration<double>(timeoutSeconds)));
  // Still empty here: the deadline passed, and the caller may wait again.
  if (!status) return end_;
  end_ = DoorEnd{*status, process_->usage()};
  // The process has closed its end of the line; the reader may still have
  // its last bytes to take, and LineText is to hold all of them.
  WaitForLineEnd(kLineEndAfterExitSeconds);
  return end_;
}

std::optional<DoorEnd> DoorRun::Stop() {
  // No signal is sent once the end is known, because the process number may by then belong to
  // another process.
  if (started() && !end_) process_->Signal(SIGTERM);
  return Wait(10);
}

std::string DoorRun::LineText() const {
  // Returns a copy made under the lock, as the reader may be appending meanwhile.
  std::lock_guard lock(mutex_);
  return line_;
}

std::string DoorRun::ScreenTail() const {
  std::lock_guard lock(mutex_);
  return screenTail_;
}

}  // namespace bench
