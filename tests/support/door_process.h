// Running the built door the way a board runs it, for the process tests
// and the process-level measures alike: a process started in the board's
// directory by the shared launcher (launcher.h), and the far ends of its
// descriptors held here (the caller's line, the sysop's keyboard and
// screen), every byte that reaches them kept with the moment it arrived.
// Every wait has a deadline, and a process still running when its object
// goes is killed, so a hung door fails its test or its measure instead of
// hanging the run.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/launcher.h"
#include "tests/support/pty.h"

namespace tembrel::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Duration = std::chrono::milliseconds;

inline const std::string kDoorBinary = TEMBREL_BINARY;

// `bytes` with control and non-ASCII bytes written as \r, \n, \e and \xHH,
// so that a failing comparison shows what really went over the line.
inline std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (b == 0x1B) {
      out += "\\e";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// The full path of `name` found on PATH, or nothing when it is not installed.
inline std::optional<std::string> FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string candidate = std::string(dir) + "/" + std::string(name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// A descriptor closed when the object goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Our end of a byte stream to or from the door: a socket, a pipe or a pty
// master. A reader thread collects what arrives, with the moment each
// piece came, so the door never blocks on a full buffer while the test or
// the measure is busy elsewhere. The thread sleeps in poll until bytes come
// or it is told to stop: a channel costs nothing while the door is quiet.
class Channel {
 public:
  // Takes `fd`; `readable`: collect what arrives on it.
  Channel(UniqueFd fd, bool readable) : fd_(std::move(fd)), wake_(::eventfd(0, EFD_CLOEXEC)) {
    int type = 0;
    socklen_t length = sizeof type;
    socket_ = ::getsockopt(fd_.get(), SOL_SOCKET, SO_TYPE, &type, &length) == 0;
    ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
    if (readable) reader_ = std::thread([this] { ReadLoop(); });
  }
  ~Channel() { HangUp(); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int fd() const { return fd_.get(); }

  // Sends all of `bytes`; false when the other end is gone or the deadline
  // passed first.
  bool Send(std::string_view bytes, Duration timeout = kGuard) {
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
      const ssize_t sent = Write(bytes);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      if (Clock::now() >= deadline) return false;
      pollfd p{fd_.get(), POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
    return true;
  }

  // Waits until `needle` has arrived after the end of the previous match,
  // and moves past it. False at the deadline or when the stream ended first.
  bool WaitFor(std::string_view needle, Duration timeout = kGuard) {
    return WaitForAny({std::string(needle)}, timeout).has_value();
  }

  // Waits until one of `needles` has arrived after the end of the previous
  // match, and moves past the one that arrived first; its index, or nothing
  // at the deadline or when the stream ended first.
  std::optional<std::size_t> WaitForAny(const std::vector<std::string>& needles,
                                        Duration timeout = kGuard) {
    std::unique_lock lock(mutex_);
    std::optional<std::size_t> which;
    std::size_t at = std::string::npos;
    auto earliest = [&] {
      for (std::size_t i = 0; i < needles.size(); ++i) {
        const std::size_t found = received_.find(needles[i], cursor_);
        if (found != std::string::npos && (at == std::string::npos || found < at)) {
          at = found;
          which = i;
        }
      }
      return which.has_value();
    };
    arrived_.wait_for(lock, timeout, [&] { return earliest() || ended_; });
    if (!which && !earliest()) return std::nullopt;
    cursor_ = at + needles[*which].size();
    return which;
  }

  // The moment (MonotonicSeconds) the last byte of the last match arrived.
  double MatchedAt() const {
    std::lock_guard lock(mutex_);
    if (cursor_ == 0) return 0;
    // The piece that brought the byte before the cursor.
    const auto piece =
        std::upper_bound(arrivals_.begin(), arrivals_.end(), cursor_ - 1,
                         [](std::size_t offset, const auto& a) { return offset < a.first; });
    return piece != arrivals_.end() ? piece->second : 0;
  }
  // Where the last match ended in what arrived.
  std::size_t Cursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
  }

  // Waits for the first byte; the moment it arrived, or nothing at the
  // deadline or when the stream ended without one.
  std::optional<double> WaitForFirstByte(Duration timeout = kGuard) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return !arrivals_.empty() || ended_; });
    if (arrivals_.empty()) return std::nullopt;
    return arrivals_.front().second;
  }

  // Waits until the other end has closed (or, for a pty, the last process
  // on it has gone).
  bool WaitForEnd(Duration timeout = kGuard) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return ended_; });
  }
  // The moment the end was seen (0 before it).
  double EndedAt() const {
    std::lock_guard lock(mutex_);
    return endedAt_;
  }

  // Everything that arrived so far.
  std::string Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // What arrived after the last match.
  std::string Unmatched() const {
    std::lock_guard lock(mutex_);
    return received_.substr(cursor_);
  }

  // Stops reading, as a caller who no longer takes the door's bytes (they
  // pile up in the kernel's buffers), and starts again.
  void PauseReading() { paused_ = true; }
  void ResumeReading() {
    {
      std::lock_guard lock(mutex_);
      paused_ = false;
    }
    resumed_.notify_all();
  }

  // Stops collecting and closes our end: for the caller's line, hanging up.
  void HangUp() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    resumed_.notify_all();
    if (reader_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
      reader_.join();
    }
    fd_.Reset();
  }

 private:
  ssize_t Write(std::string_view bytes) {
    if (socket_) return ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A pipe whose reader has gone raises SIGPIPE; keep it off this process
    // for the one write, and take a signal it left pending.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t sent = ::write(fd_.get(), bytes.data(), bytes.size());
    const int error = errno;
    if (sent < 0 && error == EPIPE) {
      const timespec now{0, 0};
      ::sigtimedwait(&pipeSignal, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return sent;
  }

  void ReadLoop() {
    std::vector<char> buffer(16384);
    for (;;) {
      pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      {
        // A paused caller takes nothing until resumed or stopped.
        std::unique_lock lock(mutex_);
        resumed_.wait(lock, [&] { return !paused_ || stop_; });
        if (stop_) return;
      }
      if (fds[0].revents == 0) continue;
      const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      const double at = MonotonicSeconds();
      std::lock_guard lock(mutex_);
      if (got > 0) {
        received_.append(buffer.data(), static_cast<std::size_t>(got));
        arrivals_.emplace_back(received_.size(), at);
      } else {
        ended_ = true;  // end of file, or EIO on a pty whose other side has gone
        endedAt_ = at;
      }
      arrived_.notify_all();
      if (got <= 0) return;
    }
  }

  UniqueFd fd_;
  UniqueFd wake_;  // written once to stop the reader
  bool socket_ = false;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable resumed_;
  std::string received_;
  // End offset in received_ and arrival moment of each piece.
  std::vector<std::pair<std::size_t, double>> arrivals_;
  std::size_t cursor_ = 0;
  bool ended_ = false;
  double endedAt_ = 0;
  bool stop_ = false;
  bool paused_ = false;
  std::thread reader_;
};

// A pseudo-terminal: the master is ours, the slave is the door's console.
struct Terminal {
  UniqueFd master;
  UniqueFd slave;
};

// A pty with `rows` x `columns`, in the cooked mode the kernel gives a new
// one (line editing, echo and signal keys on), as a login shell has it.
inline std::optional<Terminal> OpenTerminal(unsigned short rows = 40,
                                            unsigned short columns = 100) {
  const std::optional<PtyMaster> pty = OpenPtyMaster();
  if (!pty) return std::nullopt;
  UniqueFd master(pty->fd);
  UniqueFd slave(::open(pty->slavePath.c_str(), O_RDWR | O_NOCTTY));
  if (slave.get() < 0) return std::nullopt;
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  ::ioctl(slave.get(), TIOCSWINSZ, &size);
  return Terminal{std::move(master), std::move(slave)};
}

// The console the door is started with.
enum class Console {
  kPipes,     // standard input and output are pipes held by the test
  kEnded,     // standard input at end of file (/dev/null), output a pipe
  kTerminal,  // a pty, the door's controlling terminal
  // Standard input a pipe held by the test; standard output a pipe of 4 KiB
  // that nobody reads: a stalled screen.
  kStalledScreen,
};

// How the board starts the door.
struct DoorOptions {
  std::vector<std::string> arguments{"FILES.LST", "TEMBREL.LOG"};
  // The FOSSIL configuration; nothing: unset (every port the local line).
  std::optional<std::string> fossil{};
  // A connected socket whose other end the door gets as descriptor 3.
  bool callerOnDescriptor3 = false;
  // The door's descriptors among 0, 1 and 2 that are the caller's socket
  // too, as inetd hands it down on all three; the test's pipes stay off
  // them. The socket is made even without callerOnDescriptor3.
  std::vector<int> callerAlsoOn{};
  // The caller on descriptor 3 hangs up before the door starts.
  bool callerGoneBeforeStart = false;
  // The socket buffers of the caller's line, each way (0: the system's):
  // small ones fill after a few lines when the caller stops reading.
  int lineBufferBytes = 0;
  // The test keeps a copy of each descriptor it hands the door (so it can
  // read their flags afterwards, DoorEndFlags). The caller then sees no end
  // of the line when the door ends.
  bool keepDoorEnds = false;
  Console console = Console::kPipes;
  bool hangUpIgnored = false;  // as Launch::hangUpIgnored
  bool detached = false;       // as Launch::detached (not with kTerminal)
  // The door's clock runs this many times as fast as the real one (its
  // tick, its sleeps and its time of day, through libfaketime), so that a
  // wait of minutes is shown in seconds. 1: the real clock.
  int clockSpeed = 1;
  // Resource limits of the door's own, as Launch::limits (ulimit -f).
  std::vector<std::pair<decltype(RLIMIT_FSIZE), rlim_t>> limits{};
  // The door's time of day starts at this local time ('2050-06-01
  // 10:00:00') and runs on from there, through libfaketime; empty: the real
  // clock. Not together with clockSpeed.
  std::string clockAt{};
  // The program started: the door, a build of it for a test's purpose, or
  // a measure's baseline program started the same way.
  std::string binary = kDoorBinary;
  // More of the door's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
};

inline const std::string kFakeTimeLibrary = TEMBREL_FAKETIME_LIBRARY;

// The environment that runs a program's clock `speed` times as fast, or
// nothing when libfaketime is not installed (the wait is then a real one).
// AddressSanitizer wants its own library loaded first; the preloaded one
// goes first instead, which does it no harm.
inline std::vector<std::pair<std::string, std::optional<std::string>>> FastClock(int speed) {
  if (speed == 1 || kFakeTimeLibrary.empty()) return {};
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", kFakeTimeLibrary},
          {"FAKETIME", "+0 x" + std::to_string(speed)},
          {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
}

// The environment that starts a program's clock at the local time `when`,
// or nothing when libfaketime is not installed. Only the time of day moves:
// the door's tick and sleeps keep the real monotonic clock.
inline std::vector<std::pair<std::string, std::optional<std::string>>> ClockAt(
    const std::string& when) {
  if (when.empty() || kFakeTimeLibrary.empty()) return {};
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {{"LD_PRELOAD", kFakeTimeLibrary},
          {"FAKETIME", "@" + when},
          {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
          {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
}

// How long a wait of `real` takes on the door's clock at `speed`.
inline Duration OnDoorClock(Duration real, int speed) {
  return kFakeTimeLibrary.empty() ? real : real / speed;
}

// How long Wait gives each of an ended door's pipes to end.
inline constexpr Duration kPipeEndAfterExit = std::chrono::seconds(2);

// The door running in `directory`, with the test holding the other ends.
class DoorRun {
 public:
  DoorRun(const std::filesystem::path& directory, const DoorOptions& options) {
    Launch launch{options.binary, options.arguments, directory, {{"FOSSIL", options.fossil}}};
    for (const auto& variable : options.environment) launch.environment.push_back(variable);
    launch.hangUpIgnored = options.hangUpIgnored;
    launch.detached = options.detached;
    launch.limits = options.limits;
    for (auto& variable : FastClock(options.clockSpeed)) launch.environment.push_back(variable);
    for (auto& variable : ClockAt(options.clockAt)) launch.environment.push_back(variable);
    std::vector<UniqueFd> doorEnds;  // closed here once the door has its copies

    auto pipeFor = [&](int doorFd, bool doorReads) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return std::unique_ptr<Channel>();
      UniqueFd doorEnd(doorReads ? ends[0] : ends[1]);
      UniqueFd ourEnd(doorReads ? ends[1] : ends[0]);
      launch.descriptors.emplace_back(doorFd, doorEnd.get());
      doorEnds.push_back(std::move(doorEnd));
      return std::make_unique<Channel>(std::move(ourEnd), !doorReads);
    };

    const bool callerSocket = options.callerOnDescriptor3 || !options.callerAlsoOn.empty();
    if (callerSocket) {
      int ends[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
      if (options.callerOnDescriptor3) launch.descriptors.emplace_back(3, ends[1]);
      for (const int fd : options.callerAlsoOn) launch.descriptors.emplace_back(fd, ends[1]);
      doorEnds.emplace_back(ends[1]);
      if (options.lineBufferBytes > 0) {
        const int bytes = options.lineBufferBytes;
        for (const int end : ends) {
          ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
          ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        }
      }
      caller_ = std::make_unique<Channel>(UniqueFd(ends[0]), true);
      if (options.callerGoneBeforeStart) caller_->HangUp();
    }
    auto onCaller = [&](int fd) {
      return std::ranges::find(options.callerAlsoOn, fd) != options.callerAlsoOn.end();
    };

    if (options.console == Console::kTerminal) {
      std::optional<Terminal> terminal = OpenTerminal();
      if (!terminal) return;
      for (const int fd : {0, 1}) launch.descriptors.emplace_back(fd, terminal->slave.get());
      ::tcgetattr(terminal->slave.get(), &terminalBefore_);
      terminalSlave_ = std::move(terminal->slave);
      screen_ = std::make_unique<Channel>(std::move(terminal->master), true);
      launch.controllingTerminal = true;
    } else {
      if (onCaller(0)) {
        // The keyboard is the caller's socket.
      } else if (options.console == Console::kEnded) {
        UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        launch.descriptors.emplace_back(0, null.get());
        doorEnds.push_back(std::move(null));
      } else {
        keyboard_ = pipeFor(0, true);
      }
      if (!onCaller(1)) screen_ = pipeFor(1, false);
      if (screen_ && options.console == Console::kStalledScreen) {
        ::fcntl(doorEnds.back().get(), F_SETPIPE_SZ, 4096);
        screen_->PauseReading();
      }
      // A screen nobody reads never ends while the test holds it back.
      pipeScreen_ = screen_ && options.console != Console::kStalledScreen;
    }
    if (!onCaller(2)) errors_ = pipeFor(2, false);

    // The test keeps a copy of each of the door's ends: the same open file,
    // whose flags the board would find afterwards.
    for (const auto& [doorFd, source] : launch.descriptors) {
      if (!options.keepDoorEnds) break;
      doorEndCopies_.emplace_back(doorFd, UniqueFd(::fcntl(source, F_DUPFD_CLOEXEC, 64)));
    }
    // The test's copies of the door's ends keep its pipes open.
    pipesEnd_ = !options.keepDoorEnds;
    process_ = std::make_unique<Process>(launch);
  }

  // The file status flags of the door's descriptor `doorFd`, as the board
  // (which shares the open file) sees them; -1 when there is none.
  int DoorEndFlags(int doorFd) const {
    for (const auto& [fd, copy] : doorEndCopies_) {
      if (fd == doorFd) return ::fcntl(copy.get(), F_GETFL);
    }
    return -1;
  }

  bool started() const { return process_ && process_->started(); }
  Process& process() { return *process_; }
  // The caller's end of the line (with callerOnDescriptor3 or callerAlsoOn).
  Channel& caller() { return *caller_; }
  const Channel& caller() const { return *caller_; }
  // The sysop's keyboard: the door's standard input (the pty with kTerminal).
  Channel& keyboard() { return keyboard_ ? *keyboard_ : *screen_; }
  // The sysop's screen: the door's standard output (the pty with kTerminal).
  // Neither is there when callerAlsoOn has its descriptor.
  Channel& screen() { return *screen_; }
  Channel& errors() { return *errors_; }
  // The door's console terminal, for looking at its settings.
  int terminal() const { return terminalSlave_.get(); }
  // Its settings before the door was started.
  const termios& terminalBefore() const { return terminalBefore_; }

  // The door's exit status. Once it has ended, what it wrote to its pipes
  // has been read whole as well (a test that looks at the screen or at
  // standard error right after the exit would otherwise race the reader):
  // each pipe is waited for until its end, at most a short while, as a
  // process the door left behind may hold it open.
  std::optional<int> Wait(Duration timeout = kGuard) {
    const std::optional<int> status = process_->Wait(timeout);
    if (status && pipesEnd_) {
      for (Channel* pipe : {pipeScreen_ ? screen_.get() : nullptr, errors_.get()}) {
        if (pipe != nullptr) pipe->WaitForEnd(kPipeEndAfterExit);
      }
    }
    return status;
  }

  // What the door said on each of its descriptors, for failure messages.
  std::string Transcript() const {
    std::string text;
    if (screen_) text += "--- screen:\n" + Printable(screen_->Received()) + "\n";
    if (errors_) text += "--- errors:\n" + Printable(errors_->Received()) + "\n";
    if (caller_) text += "--- line:\n" + Printable(caller_->Received());
    return text + "\n";
  }

 private:
  UniqueFd terminalSlave_;
  termios terminalBefore_{};
  std::unique_ptr<Channel> keyboard_;
  std::unique_ptr<Channel> screen_;
  std::unique_ptr<Channel> errors_;
  std::unique_ptr<Channel> caller_;
  bool pipeScreen_ = false;  // the screen is a pipe whose end the door's exit brings
  bool pipesEnd_ = true;     // no copy of the door's ends is kept here
  std::vector<std::pair<int, UniqueFd>> doorEndCopies_;
  std::unique_ptr<Process> process_;
};

}  // namespace tembrel::test
