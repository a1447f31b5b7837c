#include "door/platform/posix/line_fd.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "door/platform/posix/byte_queue.h"
#include "door/platform/posix/descriptor_io.h"
#include "door/platform/posix/restore_record.h"
#include "door/platform/posix/system_call.h"
#include "door/platform/posix/telnet_filter.h"

namespace dovian::platform::posix {
namespace {

// How much a purge of the input reads and throws away at most, so that a
// peer sending without pause cannot keep the purge going for ever.
constexpr std::size_t kPurgeLimit = std::size_t{64} * 1024;

class DescriptorLine final : public Line {
 public:
  DescriptorLine(int readFd, int writeFd, bool telnet)
      : telnet_(telnet), input_(kLineBufferBytes), output_(kLineBufferBytes) {
    ends_[0].fd = readFd;
    ends_[1].fd = writeFd;
  }

  ~DescriptorLine() override {
    // A real run ends through exit, which restores every record; a test
    // that lets its line go puts its descriptors back here. The output end
    // was taken over last, so it goes back first: when both ends share one
    // open file, the input end's record holds the state from before.
    ends_[1].Restore();
    ends_[0].Restore();
  }

  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  bool Open(std::string& problem) override {
    if (opened_) {
      problem = problem_;
      return openedWell_;
    }
    opened_ = true;
    for (End& end : ends_) {
      if (&end == &ends_[1] && ends_[1].fd == ends_[0].fd) {
        end.socket = ends_[0].socket;
        continue;
      }
      const int flags = RetryOnEintr([&] { return ::fcntl(end.fd, F_GETFL); });
      if (flags < 0) {
        problem_ = "descriptor " + std::to_string(end.fd) + " is not open";
        problem = problem_;
        return false;
      }
      end.flagsEntry = RecordFlags(end.fd, flags);
      RetryOnEintr([&] { return ::fcntl(end.fd, F_SETFL, flags | O_NONBLOCK); });
      end.socket = IsSocket(end.fd);
      // A terminal as the line passes raw bytes: no echo, no line editing,
      // no translation of line ends, no signals from the caller's keys.
      termios settings{};
      if (::isatty(end.fd) != 0 && ::tcgetattr(end.fd, &settings) == 0) {
        end.terminalEntry = RecordTerminal(end.fd, settings);
        ::cfmakeraw(&settings);
        RetryOnEintr([&] { return ::tcsetattr(end.fd, TCSANOW, &settings); });
      }
    }
    openedWell_ = true;
    if (telnet_) {
      filter_.Offer(control_);
      Push();
    }
    return true;
  }

  LineStatus Status() override {
    if (!openedWell_) return {};
    Push();
    Pull();
    LineStatus status;
    status.carrier = !hungUp_;
    status.inputReady = !input_.empty();
    status.outputEmpty = output_.empty() && control_.empty();
    // A telnet line may need two bytes for one character (IAC doubled).
    status.outputRoom = output_.room() >= (telnet_ ? 2U : 1U);
    return status;
  }

  std::optional<std::uint8_t> Receive() override {
    if (!openedWell_) return std::nullopt;
    if (input_.empty()) Pull();
    if (input_.empty()) return std::nullopt;
    const std::uint8_t c = input_.Front()[0];
    input_.Pop(1);
    return c;
  }

  bool Transmit(std::uint8_t c) override {
    if (!openedWell_) return false;
    if (hungUp_) return true;
    wire_.clear();
    if (telnet_) {
      TelnetFilter::Encode(c, wire_);
    } else {
      wire_.push_back(c);
    }
    if (output_.room() < wire_.size()) Push();
    if (!output_.Push(wire_)) return false;
    Push();
    return true;
  }

  void SetDtr(bool raised) override {
    if (!openedWell_ || raised || closed_) return;
    HangUp();
    for (End* which : {&ends_[1], &ends_[0]}) {
      End& end = *which;
      if (&end == &ends_[1] && ends_[1].fd == ends_[0].fd) continue;
      if (end.socket) {
        ::shutdown(end.fd, SHUT_RDWR);
      } else if (::isatty(end.fd) != 0) {
        int dtr = TIOCM_DTR;
        ::ioctl(end.fd, TIOCMBIC, &dtr);
      }
      end.Restore();
      if (end.fd > 2) ::close(end.fd);
    }
    closed_ = true;
  }

  void SetRate(std::uint8_t) override {}
  void SetFlowControl(std::uint8_t) override {}

  void PurgeInput() override {
    if (!openedWell_) return;
    // What the kernel holds is part of the driver's buffer too. It still
    // goes through the telnet filter, so negotiations in it are answered.
    std::size_t purged = 0;
    do {
      purged += input_.size();
      input_.Clear();
    } while (Pull() && purged < kPurgeLimit);
    input_.Clear();
  }

  void PurgeOutput() override { output_.Clear(); }

  bool InputBuffered() override { return !input_.empty(); }

  void WatchDescriptors(std::vector<pollfd>& fds) override {
    if (openedWell_ && !hungUp_) fds.push_back(pollfd{ends_[0].fd, POLLIN, 0});
  }

 private:
  struct End {
    int fd = -1;
    bool socket = false;
    int flagsEntry = -1;
    int terminalEntry = -1;

    // Newest first, as the record does it.
    void Restore() {
      RestoreEntry(terminalEntry);
      RestoreEntry(flagsEntry);
      terminalEntry = flagsEntry = -1;
    }
  };

  // The peer is gone: nothing queued can ever leave.
  void HangUp() {
    hungUp_ = true;
    output_.Clear();
    control_.clear();
  }

  void Push() {
    if (hungUp_) return;
    while (!control_.empty()) {
      const TransferResult sent = WriteSome(ends_[1].fd, control_, ends_[1].socket);
      if (sent.state == Transfer::kClosed) return HangUp();
      if (sent.state == Transfer::kWouldBlock) return;
      control_.erase(control_.begin(), control_.begin() + static_cast<std::ptrdiff_t>(sent.bytes));
    }
    while (!output_.empty()) {
      const TransferResult sent = WriteSome(ends_[1].fd, output_.Front(), ends_[1].socket);
      if (sent.state == Transfer::kClosed) return HangUp();
      if (sent.state == Transfer::kWouldBlock) return;
      output_.Pop(sent.bytes);
    }
  }

  // Takes what the kernel holds, as far as the input buffer has room.
  // Answers whether bytes came.
  bool Pull() {
    if (hungUp_) return false;
    // One descriptor both ways whose peer has closed it altogether: nobody
    // is left to read the door's bytes or to send more, as when a modem's
    // DCD drops. The carrier goes at once, not only once the reading has
    // come to the end of file behind what the caller sent before hanging
    // up: a flood queued in the kernel would otherwise keep the door
    // reading it, a key every step, for half an hour. (A peer that has
    // only shut down its sending side can still read, so for it the end of
    // file is the hang-up, as before; two separate ends, as with stdio,
    // are watched one by one.)
    const bool oneEnd = ends_[0].fd == ends_[1].fd;
    const short events = oneEnd ? PollOne(ends_[0].fd, POLLIN, 0) : short{0};
    if ((events & POLLHUP) != 0) {
      HangUp();
      return false;
    }
    // The same look tells whether anything waits to be read: a status call
    // comes twice for every character sent, and a read that finds nothing
    // would double its cost. (An error is left to the read to report.)
    const bool nothingWaits = oneEnd && (events & (POLLIN | POLLERR | POLLNVAL)) == 0;
    bool came = false;
    while (!nothingWaits && input_.room() > 0) {
      std::array<std::uint8_t, kLineBufferBytes> raw{};
      const TransferResult got =
          ReadSome(ends_[0].fd, std::span<std::uint8_t>(raw.data(), input_.room()));
      if (got.state == Transfer::kClosed) {
        HangUp();
        break;
      }
      if (got.state == Transfer::kWouldBlock) break;
      came = true;
      const std::span<const std::uint8_t> bytes(raw.data(), got.bytes);
      if (!telnet_) {
        input_.Push(bytes);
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
    }
    if (!hungUp_ && ends_[1].fd != ends_[0].fd) {
      // A separate output (stdio on two pipes) can lose its reader while
      // nothing is being written.
      if ((PollOne(ends_[1].fd, 0, 0) & (POLLERR | POLLHUP | POLLNVAL)) != 0) HangUp();
    }
    if (!control_.empty()) Push();
    return came;
  }

  bool telnet_;
  std::array<End, 2> ends_;
  TelnetFilter filter_;
  ByteQueue input_;
  ByteQueue output_;
  std::vector<std::uint8_t> control_;  // telnet answers, sent before the door's bytes
  std::vector<std::uint8_t> wire_;     // one character as it goes on the wire
  bool opened_ = false;
  bool openedWell_ = false;
  bool hungUp_ = false;
  bool closed_ = false;
  std::string problem_;
};

}  // namespace

std::unique_ptr<Line> MakeDescriptorLine(int readFd, int writeFd, bool telnet) {
  return std::make_unique<DescriptorLine>(readFd, writeFd, telnet);
}

}  // namespace dovian::platform::posix
