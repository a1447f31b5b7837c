#include "door/platform/posix/lines/line_fd.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "door/platform/cp437.h"
#include "door/platform/posix/lines/byte_queue.h"
#include "door/platform/posix/lines/telnet_filter.h"
#include "door/platform/posix/system/descriptor_io.h"
#include "door/platform/posix/system/restore_record.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {
namespace {

// How much a purge of the input reads and throws away at most, so that a
// peer sending without pause cannot keep the purge going for ever.
constexpr std::size_t kPurgeLimit = std::size_t{64} * 1024;

constexpr short kTrouble = POLLERR | POLLHUP | POLLNVAL;

class DescriptorLine final : public Line {
 public:
  DescriptorLine(int readFd, int writeFd, bool telnet)
      : readFd_(readFd),
        writeFd_(writeFd),
        telnet_(telnet),
        input_(kLineBufferBytes),
        output_(kLineBufferBytes) {}

  ~DescriptorLine() override {
    // A real run ends through exit, which restores every record; a test
    // that lets its line go puts its terminals back here, the output end
    // first: when both ends share one terminal, the input end's record
    // holds the settings from before.
    RestoreEntry(terminalEntry_[1]);
    RestoreEntry(terminalEntry_[0]);
  }

  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  bool Open(std::string& problem) override {
    if (opened_) {
      problem = problem_;
      return openedWell_;
    }
    opened_ = true;
    // Each end is looked at once, for as long as the line lasts.
    reader_.emplace(readFd_);
    if (!OneEnd()) writer_.emplace(writeFd_);
    for (const SharedDescriptor* end : {&*reader_, &Writer()}) {
      if (!end->isOpen()) {
        problem_ = "descriptor " + std::to_string(end->fd()) + " is not open";
        problem = problem_;
        reader_.reset();
        writer_.reset();
        return false;
      }
    }
    for (std::size_t i = 0; i < 2; ++i) {
      const int fd = i == 0 ? readFd_ : writeFd_;
      if (i == 1 && OneEnd()) break;
      // A terminal as the line passes raw bytes: no echo, no line editing,
      // no translation of line ends, no signals from the caller's keys.
      termios settings{};
      const SharedDescriptor& end = i == 0 ? *reader_ : Writer();
      if (end.characterDevice() && sys::isatty(fd) != 0 && sys::tcgetattr(fd, &settings) == 0) {
        terminalEntry_[i] = RecordTerminal(fd, settings);
        ::cfmakeraw(&settings);
        RetryOnEintr([&] { return sys::tcsetattr(fd, TCSANOW, &settings); });
      }
    }
    openedWell_ = true;
    if (telnet_) {
      // The offers go at once: the opening purges the output queue next.
      filter_.Offer(control_);
      Push();
    }
    return true;
  }

  LineStatus Status() override {
    if (!openedWell_) return {};
    if (mayHaveInput_) Pull();
    LineStatus status;
    status.carrier = !hungUp_;
    status.inputReady = !input_.empty();
    status.outputEmpty = output_.empty() && control_.empty();
    // One character may take two bytes on a telnet line (IAC doubled), up
    // to three in UTF-8 (which never holds FFh).
    status.outputRoom = output_.room() >= (utf8_ ? kLineBytesMax : telnet_ ? 2U : 1U);
    return status;
  }

  std::optional<std::uint8_t> Receive() override {
    if (!openedWell_) return std::nullopt;
    if (input_.empty() && mayHaveInput_) Pull();
    if (input_.empty()) return std::nullopt;
    const std::uint8_t c = input_.Front()[0];
    input_.Pop(1);
    return c;
  }

  bool Transmit(std::uint8_t c) override {
    if (!openedWell_) return false;
    if (hungUp_) return true;
    EncodeWire(c);
    // A full queue goes to the kernel now; otherwise the byte waits for
    // the rest of its run.
    if (output_.room() < wire_.size()) Push();
    return output_.Push(wire_);
  }

  std::size_t TransmitRun(std::span<const std::uint8_t> bytes) override {
    if (!openedWell_ || hungUp_) return 0;
    if (!utf8_ && !telnet_) {
      // Every byte is its own wire byte: as many as there is room for.
      const std::span<const std::uint8_t> run = bytes.first(std::min(bytes.size(), output_.room()));
      output_.Push(run);
      return run.size();
    }
    std::size_t taken = 0;
    for (const std::uint8_t c : bytes) {
      EncodeWire(c);
      if (!output_.Push(wire_)) break;
      ++taken;
    }
    return taken;
  }

  void SetDtr(bool raised) override {
    if (!openedWell_ || raised || closed_) return;
    HangUp();
    for (std::size_t i : {std::size_t{1}, std::size_t{0}}) {
      const int fd = i == 0 ? readFd_ : writeFd_;
      if (i == 1 && OneEnd()) continue;
      if (IsSocket(fd)) {
        sys::shutdown(fd, SHUT_RDWR);
      } else if (sys::isatty(fd) != 0) {
        int dtr = TIOCM_DTR;
        sys::ioctl(fd, TIOCMBIC, &dtr);
      }
      RestoreEntry(terminalEntry_[i]);
      terminalEntry_[i] = -1;
    }
    // The private open files go before the board's descriptors close.
    reader_.reset();
    writer_.reset();
    if (!OneEnd() && writeFd_ > 2) sys::close(writeFd_);
    if (readFd_ > 2) sys::close(readFd_);
    closed_ = true;
  }

  void SetRate(std::uint8_t) override {}
  void SetFlowControl(std::uint8_t) override {}

  void PurgeInput() override {
    if (!openedWell_) return;
    // What the kernel holds is part of the driver's buffer too. It still
    // goes through the telnet filter, so negotiations in it are answered.
    std::size_t purged = 0;
    mayHaveInput_ = true;
    do {
      purged += input_.size();
      input_.Clear();
    } while (Pull() && purged < kPurgeLimit);
    // The last read said whether the kernel holds more (a purge cut short
    // by its limit leaves that known); what comes after it is seen by the
    // next wait.
    input_.Clear();
  }

  void PurgeOutput() override { output_.Clear(); }

  void SendUtf8() override { utf8_ = true; }

  bool InputBuffered() override {
    if (input_.empty() && mayHaveInput_ && openedWell_) Pull();
    return !input_.empty();
  }

  void Push() override {
    if (hungUp_ || !openedWell_) return;
    const bool moved = PushHeld();
    if (output_.empty() && control_.empty()) {
      heldSince_.reset();
    } else if (moved || !heldSince_) {
      heldSince_ = std::chrono::steady_clock::now();
    }
  }

  std::optional<std::chrono::steady_clock::time_point> HeldSince() override { return heldSince_; }

  void Watch(std::vector<pollfd>& fds, WaitKind) override {
    if (!openedWell_ || hungUp_) return;
    const bool holding = !output_.empty() || !control_.empty();
    // Input is watched for until a look says some may wait; the hang-up
    // and errors are reported whatever the events asked.
    const short in = !mayHaveInput_ && input_.room() > 0 ? POLLIN | POLLRDHUP : 0;
    const short out = holding ? POLLOUT : 0;
    if (OneEnd()) {
      fds.push_back(pollfd{readFd_, static_cast<short>(in | out), 0});
      return;
    }
    fds.push_back(pollfd{readFd_, in, 0});
    fds.push_back(pollfd{writeFd_, out, 0});
  }

  void Seen(const pollfd& fd) override {
    if (hungUp_) return;
    if (fd.fd == readFd_) {
      // One descriptor both ways whose peer has closed it altogether:
      // nobody is left to read the door's bytes or to send more, as when a
      // modem's DCD drops. The carrier goes at once, not only once the
      // reading has come to the end of file behind what the caller sent
      // before hanging up: a flood queued in the kernel would otherwise
      // keep the door reading it, a key every step, for half an hour. (A
      // peer that has only shut down its sending side can still read, so
      // for it the end of file is the hang-up; a separate input, as with
      // stdio, ends at its end of file.)
      if (OneEnd() && (fd.revents & (POLLHUP | POLLNVAL)) != 0) return HangUp();
      if ((fd.revents & (POLLIN | POLLRDHUP | kTrouble)) != 0) {
        mayHaveInput_ = true;
        inputAlone_ = (fd.revents & (POLLRDHUP | kTrouble)) == 0;
      }
    }
    if (fd.fd == writeFd_) {
      // A separate output (stdio on two pipes) can lose its reader while
      // nothing is being written.
      if (!OneEnd() && (fd.revents & kTrouble) != 0) return HangUp();
      if ((fd.revents & POLLOUT) != 0) Push();
    }
  }

 private:
  bool OneEnd() const { return readFd_ == writeFd_; }

  // Makes wire_ the bytes `c` goes to the caller as.
  void EncodeWire(std::uint8_t c) {
    wire_.clear();
    const Utf8Character character = LineBytes(c, utf8_);
    for (const std::uint8_t b : character.View()) {
      if (telnet_) {
        TelnetFilter::Encode(b, wire_);
      } else {
        wire_.push_back(b);
      }
    }
  }
  SharedDescriptor& Writer() { return writer_ ? *writer_ : *reader_; }

  // The peer is gone: nothing queued can ever leave.
  void HangUp() {
    hungUp_ = true;
    mayHaveInput_ = false;
    output_.Clear();
    control_.clear();
    heldSince_.reset();
  }

  // Hands the kernel what it takes now, the telnet answers first. Answers
  // whether any byte went.
  bool PushHeld() {
    SharedDescriptor& out = Writer();
    bool moved = false;
    while (!control_.empty()) {
      const TransferResult sent = out.Write(control_);
      if (sent.state == Transfer::kClosed) {
        HangUp();
        return moved;
      }
      if (sent.state == Transfer::kWouldBlock) return moved;
      moved = moved || sent.bytes > 0;
      control_.erase(control_.begin(), control_.begin() + static_cast<std::ptrdiff_t>(sent.bytes));
    }
    while (!output_.empty()) {
      const TransferResult sent = out.Write(output_.Front());
      if (sent.state == Transfer::kClosed) {
        HangUp();
        return moved;
      }
      if (sent.state == Transfer::kWouldBlock) return moved;
      moved = moved || sent.bytes > 0;
      output_.Pop(sent.bytes);
    }
    return moved;
  }

  // Takes what the kernel holds, as far as the input buffer has room.
  // Answers whether bytes came.
  bool Pull() {
    if (hungUp_) return false;
    // After a look that saw input and no end of the peer, a read that
    // takes less than it asked for has emptied the kernel's queue (a file
    // would only come to its end next): no read is made to hear that
    // again, and what comes later is seen by the next wait. A peer's end
    // seen by the look is read to the end, so it is found at once.
    const bool shortReadEmpties = std::exchange(inputAlone_, false) && !reader_->regular();
    bool came = false;
    while (input_.room() > 0) {
      std::array<std::uint8_t, kLineBufferBytes> raw{};
      const std::size_t asked = input_.room();
      const TransferResult got = reader_->Read(std::span<std::uint8_t>(raw.data(), asked));
      if (got.state == Transfer::kClosed) {
        HangUp();
        break;
      }
      if (got.state == Transfer::kWouldBlock) {
        mayHaveInput_ = false;
        break;
      }
      came = true;
      const std::span<const std::uint8_t> bytes(raw.data(), got.bytes);
      const bool emptied = shortReadEmpties && got.bytes < asked;
      if (emptied) mayHaveInput_ = false;
      if (!telnet_) {
        input_.Push(bytes);
        if (emptied) break;
        continue;
      }
      std::vector<std::uint8_t> data;
      std::vector<std::uint8_t> replies;
      filter_.Receive(bytes, data, replies);
      input_.Push(data);
      // A client that floods negotiations gets answers only while they fit.
      if (control_.size() + replies.size() <= kLineBufferBytes) {
        control_.insert(control_.end(), replies.begin(), replies.end());
      }
      if (emptied) break;
    }
    if (!control_.empty()) Push();
    return came;
  }

  int readFd_;
  int writeFd_;
  bool telnet_;
  bool utf8_ = false;
  std::optional<SharedDescriptor> reader_;
  std::optional<SharedDescriptor> writer_;  // only when the output is a descriptor of its own
  std::array<int, 2> terminalEntry_ = {-1, -1};
  TelnetFilter filter_;
  ByteQueue input_;
  ByteQueue output_;
  std::vector<std::uint8_t> control_;  // telnet answers, sent before the door's bytes
  std::vector<std::uint8_t> wire_;     // one character as it goes on the wire
  bool opened_ = false;
  bool openedWell_ = false;
  bool hungUp_ = false;
  bool closed_ = false;
  // The kernel may hold input the line has not taken: at the opening, after
  // a look that saw the descriptor readable, and while the input buffer is
  // full, until a read finds nothing more (or, after a look that saw input
  // alone, takes less than it asked for).
  bool mayHaveInput_ = true;
  // The last look saw input waiting and no sign of the peer's end.
  bool inputAlone_ = false;
  // See Line::HeldSince; set at the pushes.
  std::optional<std::chrono::steady_clock::time_point> heldSince_;
  std::string problem_;
};

}  // namespace

std::unique_ptr<Line> MakeDescriptorLine(int readFd, int writeFd, bool telnet) {
  return std::make_unique<DescriptorLine>(readFd, writeFd, telnet);
}

}  // namespace dovian::platform::posix
