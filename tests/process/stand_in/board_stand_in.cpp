/*
 * Plays a bulletin board around a real door process, so that a test can dial in with a telnet
 * client, start the door and hang up on it. Dial must come first, as it leaves the accepted
 * connection that StartDoor hands to the door, either directly or through a pty. StartDoor then
 * writes the drop files, fills in the package's command line, launches it and starts the thread
 * that runs Serve. That thread relays a pty, collects the door's standard error where it is piped,
 * and sends the package's signals after a hang-up. The test's thread learns of all this through
 * Shared, whose mutex guards the status, the signals and the two texts.
 */
#include "tests/process/stand_in/board_stand_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string_view>

#include "tests/process/door_waits.h"

namespace tembrel::process_test {
namespace {

constexpr unsigned char kIac = 0xFF;
constexpr unsigned char kWill = 0xFB;
constexpr unsigned char kDont = 0xFE;
constexpr unsigned char kDo = 0xFD;
constexpr unsigned char kEcho = 0x01;
constexpr unsigned char kSuppressGoAhead = 0x03;

// A send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
// vanished peer into a false result, where SIGPIPE would end the whole test program.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Writes to the pty's master, which is non-blocking: a door that reads
// nothing for a second loses the rest of the caller's keys.
void WriteToPty(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return;
    // The second starts anew after each write that gets through, so a slow reader is waited for as
    // long as it keeps making room.
    pollfd room{fd, POLLOUT, 0};
    if (::poll(&room, 1, 1000) != 1) return;
  }
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The descriptors here are set up by StartDoor before the thread exists, and from then on Serve
// alone reads and resets them without the lock. The exception is wakeWrite, which the destructor
// uses to stop the thread.
struct BoardStandIn::Shared {
  mutable std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> status;
  std::vector<SentSignal> signals;
  std::string boardLog;
  std::string sent;
  UniqueFd master;
  UniqueFd errors;
  UniqueFd wakeRead;
  UniqueFd wakeWrite;
  UniqueFd doorEnd;  // the door's pidfd
};

BoardStandIn::BoardStandIn(BoardPackage package, std::filesystem::path node,
                           const std::filesystem::path& work)
    : package_(std::move(package)), node_(std::move(node)), shared_(std::make_unique<Shared>()) {
  std::filesystem::create_directories(node_);
  std::filesystem::create_directories(work);
  pane_ = std::make_unique<TmuxPane>(FindProgram("tmux").value_or("tmux"), work);
}

// The order matters: Serve uses door_ and the shared descriptors, so the thread is woken and
// joined before anything is torn down. If the door has already ended, the byte just stays in the
// pipe, whose read end Shared still holds open.
BoardStandIn::~BoardStandIn() {
  if (shared_->wakeWrite.get() >= 0) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(shared_->wakeWrite.get(), &wake, 1);
  }
  if (board_.joinable()) board_.join();
  door_.reset();
  pane_.reset();
}

std::optional<std::string> BoardStandIn::Missing() {
  if (!FindProgram("tmux") || !FindProgram("telnet")) {
    return "tmux or telnet is not installed (tools/install-deps.sh installs them)";
  }
  return std::nullopt;
}

testing::AssertionResult BoardStandIn::Dial() {
  auto listening = LoopbackSocket(true);
  if (!listening) return testing::AssertionFailure() << "cannot listen on the loopback address";
  listener_ = std::move(listening->first);
  const int port = listening->second;
  const std::string telnet = FindProgram("telnet").value_or("telnet");
  // The sleep keeps the pane's command running once telnet has ended, so that tmux does not close
  // the pane and its last screen can still be read.
  if (!pane_->Start("'" + telnet + "' 127.0.0.1 " + std::to_string(port) + "; exec sleep 600",
                    package_.relay.columns, package_.relay.rows)) {
    return testing::AssertionFailure() << "tmux did not start the telnet client";
  }
  // Polling first turns a client that never connects into a failure with its screen, where accept4
  // alone would block for good.
  pollfd waiting{listener_.get(), POLLIN, 0};
  if (::poll(&waiting, 1, static_cast<int>(kGuard.count())) != 1) {
    return testing::AssertionFailure() << "the telnet client did not connect; the screen:\n"
                                       << pane_->Screen();
  }
  caller_ = UniqueFd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (caller_.get() < 0) return testing::AssertionFailure() << "accept failed";

  // The board's telnet server at log-on: it will echo, and wants single
  // keys. The client's answers are the board's, read here, never the door's.
  const std::string offer{static_cast<char>(kIac),  static_cast<char>(kWill),
                          static_cast<char>(kEcho), static_cast<char>(kIac),
                          static_cast<char>(kWill), static_cast<char>(kSuppressGoAhead)};
  if (!SendAll(caller_.get(), offer)) return testing::AssertionFailure() << "cannot negotiate";
  std::string answers;
  // Agreement and refusal both count, since only the client's having answered matters. For echo,
  // the bytes FF FD 01 or FF FE 01 will do.
  auto answered = [&](unsigned char option) {
    for (const unsigned char verb : {kDo, kDont}) {
      const std::string answer{static_cast<char>(kIac), static_cast<char>(verb),
                               static_cast<char>(option)};
      if (answers.find(answer) != std::string::npos) return true;
    }
    return false;
  };
  const auto deadline = Clock::now() + kGuard;
  // Both answers share one deadline. The bytes are gathered in one string because a three-byte
  // answer may arrive split over two reads.
  while (!answered(kEcho) || !answered(kSuppressGoAhead)) {
    const auto left = std::chrono::duration_cast<Duration>(deadline - Clock::now());
    pollfd readable{caller_.get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1) {
      return testing::AssertionFailure()
             << "the client did not answer the negotiation: " << Printable(answers);
    }
    char buffer[256];
    const ssize_t got = ::recv(caller_.get(), buffer, sizeof buffer, 0);
    if (got <= 0) return testing::AssertionFailure() << "the client left during the negotiation";
    answers.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string greeting = "\r\n" + package_.name + " stand-in\r\n";
  if (!SendAll(caller_.get(), greeting)) return testing::AssertionFailure() << "cannot greet";
  return testing::AssertionSuccess();
}

// Everything Serve touches has to be in place before the thread starts, which is why that is the
// last step. Each failure before it returns without a thread, and the destructor copes with that
// through joinable().
testing::AssertionResult BoardStandIn::StartDoor(const StandInCaller& caller,
                                                 const Environment& environment) {
  if (caller_.get() < 0) return testing::AssertionFailure() << "no caller: Dial first";
  CallFacts facts;
  facts.today = BoardDateDaysAgo(0);
  facts.node = caller.node;
  facts.rows = package_.relay.rows;
  facts.columns = package_.relay.columns;
  // This is the number the door will see after the launch, not the number caller_ has in this
  // process.
  if (package_.way == CallerWay::kSocketOnDescriptor) facts.socket = package_.socketDescriptor;
  if (package_.way == CallerWay::kSocketAsStandardIo) facts.socket = 0;

  const std::vector<DropFile> files = package_.dropFiles(caller, facts);
  for (const DropFile& file : files) {
    std::ofstream out(node_ / file.name, std::ios::binary | std::ios::trunc);
    out << file.text;
    if (!out) return testing::AssertionFailure() << "cannot write " << (node_ / file.name);
  }
  // The match ignores case but the path keeps the package's own spelling: DOOR.SYS is found by
  // "door.sys" and returned as DOOR.SYS. A file the package does not write gives an empty string.
  auto pathOf = [&](std::string_view lowered) {
    for (const DropFile& file : files) {
      if (Lowered(file.name) == lowered) return (node_ / file.name).string();
    }
    return std::string();
  };
  auto value = [&](Placeholder p) -> std::string {
    switch (p) {
      case Placeholder::kNodeDirectory:
      case Placeholder::kDropFileDirectory:
        return node_.string() + "/";
      case Placeholder::kDropFilePath:
        // The order of the package's drop files counts here: the first one stands for the drop
        // file.
        return files.empty() ? std::string() : (node_ / files.front().name).string();
      case Placeholder::kDoor32SysPath:
        return pathOf("door32.sys");
      case Placeholder::kDoorSysPath:
        return pathOf("door.sys");
      case Placeholder::kSocket:
        return std::to_string(facts.socket);
      case Placeholder::kNode:
        return std::to_string(facts.node);
      case Placeholder::kRows:
        return std::to_string(facts.rows);
      case Placeholder::kColumns:
        return std::to_string(facts.columns);
    }
    return {};
  };
  started_.clear();
  for (std::string word : package_.command) {
    for (const auto& [token, placeholder] : package_.placeholders) {
      // The search goes on behind the inserted text, so a value that contains its own token is not
      // filled again without end. Say %N stands for 12: in "x%Ny" it is found at 1, the word
      // becomes "x12y", and the search resumes at 3.
      for (std::size_t at = word.find(token); at != std::string::npos; at = word.find(token, at)) {
        const std::string filled = value(placeholder);
        word.replace(at, token.size(), filled);
        at += filled.size();
      }
    }
    started_.push_back(std::move(word));
  }
  if (started_.empty()) return testing::AssertionFailure() << "the package has no command";

  // A native door starts wherever the board is; the recipe's wrapper goes
  // to the node directory itself.
  Launch launch{started_.front(),
                std::vector<std::string>(started_.begin() + 1, started_.end()),
                "/",
                {{"FOSSIL", std::nullopt}}};
  // These locals have to stay open until the door is launched. They close on return, which leaves
  // the pty's slave and the pipe's write end to the door's side, so that Serve can see them close.
  UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  UniqueFd slave;
  UniqueFd errorsWrite;
  // Called only where standard error goes to the board's log. Otherwise shared_->errors stays
  // unset, and poll passes over a negative descriptor.
  auto boardLog = [&] {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    shared_->errors = UniqueFd(ends[0]);
    errorsWrite = UniqueFd(ends[1]);
    return errorsWrite.get();
  };
  switch (package_.way) {
    case CallerWay::kSocketOnDescriptor:
      launch.descriptors = {{0, null.get()},
                            {1, null.get()},
                            {2, boardLog()},
                            {package_.socketDescriptor, caller_.get()}};
      break;
    case CallerWay::kSocketAsStandardIo:
      // Here the door's error messages go to the caller too, and the board's log stays empty.
      launch.descriptors = {{0, caller_.get()}, {1, caller_.get()}, {2, caller_.get()}};
      break;
    case CallerWay::kPty: {
      std::optional<Terminal> terminal = OpenTerminal(package_.relay.rows, package_.relay.columns);
      if (!terminal) return testing::AssertionFailure() << "no pty";
      slave = std::move(terminal->slave);
      // The master is made non-blocking because fromPty reads until EAGAIN; a blocking read would
      // hold up the hang-up watch and the signals.
      shared_->master = std::move(terminal->master);
      ::fcntl(shared_->master.get(), F_SETFL, ::fcntl(shared_->master.get(), F_GETFL) | O_NONBLOCK);
      const int error = package_.relay.standardErrorOnPty ? slave.get() : boardLog();
      launch.descriptors = {{0, slave.get()}, {1, slave.get()}, {2, error}};
      launch.controllingTerminal = true;
      launch.environment.emplace_back("TERM", package_.relay.term);
      break;
    }
  }
  for (const auto& variable : environment) launch.environment.push_back(variable);

  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) return testing::AssertionFailure() << "no pipe";
  shared_->wakeRead = UniqueFd(wake[0]);
  shared_->wakeWrite = UniqueFd(wake[1]);
  door_ = std::make_unique<Process>(launch);
  if (!door_->started()) return testing::AssertionFailure() << "the door's command did not start";
  // A pidfd becomes readable when its process ends, so the door's end can be awaited in the same
  // poll as the lines.
  shared_->doorEnd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, door_->pid(), 0)));
  if (shared_->doorEnd.get() < 0) return testing::AssertionFailure() << "no pidfd for the door";
  // board_ must not hold a thread yet: assigning over a joinable std::thread terminates the
  // program.
  board_ = std::thread([this] { Serve(); });
  return testing::AssertionSuccess();
}

// The board while the door runs: the relay of a pty, the board's log, the
// watch for the caller's hang-up and the signals after it, until the door
// has ended.
void BoardStandIn::Serve() {
  Shared& s = *shared_;
  const PtyRelay& relay = package_.relay;
  const bool pty = package_.way == CallerWay::kPty;
  TelnetInputFilter input(relay);
  bool watchCaller = true;
  std::optional<Clock::time_point> hungUpAt;
  std::size_t nextSignal = 0;
  Clock::time_point nextSignalAt{};
  char buffer[4096];

  // Reads until nothing is left. True means the pty is still open, false that it is finished and
  // the master can be reset.
  auto fromPty = [&] {
    for (;;) {
      const ssize_t got = ::read(s.master.get(), buffer, sizeof buffer);
      if (got > 0) {
        const std::string out =
            ToCaller(relay, std::string_view(buffer, static_cast<std::size_t>(got)));
        {
          // Output is recorded even after the hang-up, when it is no longer sent, so this is what
          // the board relayed and not what the caller received.
          std::lock_guard lock(s.mutex);
          s.sent += out;
        }
        if (!hungUpAt) SendAll(caller_.get(), out);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return true;
      return false;  // EIO: nothing has the pty's other side open any more
    }
  };
  auto fromErrors = [&] {
    for (;;) {
      const ssize_t got = ::read(s.errors.get(), buffer, sizeof buffer);
      if (got > 0) {
        std::lock_guard lock(s.mutex);
        s.boardLog.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      return got < 0 && errno == EAGAIN;
    }
  };
  // Without O_NONBLOCK, fromErrors would block in its second read while the door is silent.
  if (s.errors.get() >= 0) ::fcntl(s.errors.get(), F_SETFL, O_NONBLOCK);

  for (;;) {
    // Built anew each round because the master and the error pipe may have been reset meanwhile.
    // The indexes 0 to 4 below depend on this order.
    std::vector<pollfd> watched;
    watched.push_back({s.wakeRead.get(), POLLIN, 0});
    watched.push_back({s.doorEnd.get(), POLLIN, 0});
    watched.push_back({s.master.get(), POLLIN, 0});
    watched.push_back({s.errors.get(), POLLIN, 0});
    // On a socket the door reads itself, only the end of the caller's
    // stream is looked at, never a byte of it.
    const short callerEvents = pty ? POLLIN | POLLRDHUP : POLLRDHUP;
    watched.push_back({watchCaller ? caller_.get() : -1, callerEvents, 0});
    int timeout = -1;
    if (hungUpAt && nextSignal < package_.hangUp.size()) {
      // Rounding up keeps the loop from spinning: with 0.4 ms left, poll gets 1 and not 0. The
      // lower bound of 0 matters because a negative timeout would wait for ever.
      timeout = static_cast<int>(
          std::max<long>(0, std::chrono::ceil<Duration>(nextSignalAt - Clock::now()).count()));
    }
    if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) return;

    // Only the destructor writes here, so the thread leaves without a status.
    if (watched[0].revents != 0) return;
    // A finished pipe has to be reset, or poll would report its hang-up again at once in every
    // round.
    if (watched[3].revents != 0 && !fromErrors()) s.errors.Reset();
    if (watched[2].revents != 0 && !fromPty()) s.master.Reset();
    const short callerSeen = watched[4].revents;
    if (callerSeen != 0) {
      bool gone = (callerSeen & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
      if (pty && (callerSeen & POLLIN) != 0) {
        const ssize_t got = ::recv(caller_.get(), buffer, sizeof buffer, 0);
        if (got > 0 && s.master.get() >= 0) {
          WriteToPty(s.master.get(),
                     input.Take(std::string_view(buffer, static_cast<std::size_t>(got))));
        }
        // On a pty the read's result overrules poll's flags, so that keys sent just before a
        // hang-up still reach the door. If the caller sends Y and closes, this round reads one
        // byte and gone is false; a later round reads 0 and gone is true.
        gone = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
      }
      if (gone) {
        // The end of the stream stays reported for good, so watching on would make every poll
        // return at once.
        watchCaller = false;
        hungUpAt = Clock::now();
        nextSignalAt = *hungUpAt;
        // Closing the master hangs up the terminal, and the kernel then sends SIGHUP to the
        // session that has it as its controlling terminal.
        if (pty && package_.closeLineOnHangUp) s.master.Reset();
      }
    }
    if (watched[1].revents != 0) {
      // The door has ended: what it left on its pty and standard error
      // first, then its status.
      if (s.master.get() >= 0) fromPty();
      if (s.errors.get() >= 0) fromErrors();
      const std::optional<int> status = door_->Wait(Duration(0));
      std::lock_guard lock(s.mutex);
      s.status = status;
      s.ended.notify_all();
      return;
    }
    // The first signal is due at the hang-up itself, and each step's wait runs after its own
    // signal. With waits of 2000 and 0 ms, the second signal follows the first by 2000 ms.
    // Counting from the actual sending keeps a late round from bunching the signals.
    while (hungUpAt && nextSignal < package_.hangUp.size() && Clock::now() >= nextSignalAt) {
      const HangUpSignal& step = package_.hangUp[nextSignal++];
      door_->Signal(step.signal);
      const auto now = Clock::now();
      {
        std::lock_guard lock(s.mutex);
        s.signals.push_back({step.signal, std::chrono::duration_cast<Duration>(now - *hungUpAt)});
      }
      nextSignalAt = now + step.wait;
    }
  }
}

// The predicate also covers a door that ended before the call, whose notification has already
// passed. A time-out gives an empty result, and a timeout of 0 merely asks.
std::optional<int> BoardStandIn::WaitForDoor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(shared_->mutex);
  shared_->ended.wait_for(lock, timeout, [&] { return shared_->status.has_value(); });
  return shared_->status;
}

bool BoardStandIn::DoorRunning() {
  return door_ && !WaitForDoor(Duration(0)).has_value();
}

// Looks once a millisecond at the system call the door is blocked in. A poll counts unless its
// third argument, the timeout, is one of the door's short steps; a ppoll counts whatever its
// timeout. False means that the door ended or the time ran out.
bool BoardStandIn::DoorWaitsForAKey(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (DoorRunning() && Clock::now() < deadline) {
    const BlockedCall call = BlockedIn(door_->pid());
    if ((call.number == SYS_poll && !IsShortStep(call.third)) || call.number == SYS_ppoll) {
      return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The kernel separates the words with NUL bytes and shows the program now running under this pid,
// so after an exec these are the new program's words. A process that has ended gives no words,
// hence nullopt.
std::optional<std::vector<std::string>> BoardStandIn::DoorCommandLine() const {
  if (!door_) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(door_->pid()) + "/cmdline", std::ios::binary);
  std::vector<std::string> words;
  std::string word;
  while (std::getline(in, word, '\0')) words.push_back(word);
  if (words.empty()) return std::nullopt;
  return words;
}

// shutdown ends the connection itself, so the door's duplicate of the socket sees it too, and
// caller_ stays a valid descriptor for Serve, which notices the end like any other.
void BoardStandIn::HangUp() {
  if (caller_.get() >= 0) ::shutdown(caller_.get(), SHUT_RDWR);
}

// Ends the connection from the client's side: telnet goes down with the tmux server, and Serve
// sees the stream end.
void BoardStandIn::CallerHangsUp() {
  pane_->Run({"kill-server"});
}

std::vector<BoardStandIn::SentSignal> BoardStandIn::SignalsSent() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->signals;
}

std::string BoardStandIn::BoardLog() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->boardLog;
}

// Holds only what Serve relayed from a pty; the greeting and the negotiation are not in it, and a
// door on the socket itself leaves it empty.
std::string BoardStandIn::SentToCaller() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->sent;
}

}  // namespace tembrel::process_test
