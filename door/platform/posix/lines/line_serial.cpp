#include "door/platform/posix/lines/line_serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "door/platform/cp437.h"
#include "door/platform/posix/lines/byte_queue.h"
#include "door/platform/posix/system/descriptor_io.h"
#include "door/platform/posix/system/restore_record.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {
namespace {

// How often a wait looks at DCD, which no descriptor event reports.
constexpr std::chrono::seconds kCarrierLook{1};

// FOSSIL rate codes (bits 5-7 of the set-rate argument) and their speeds.
speed_t SpeedOfCode(std::uint8_t argument) {
  switch (argument & 0xE0) {
    case 0x00:
      return B19200;
    case 0x20:
      return B38400;
    case 0x40:
      return B300;
    case 0x60:
      return B600;
    case 0x80:
      return B1200;
    case 0xA0:
      return B2400;
    case 0xC0:
      return B4800;
    default:  // 0xE0
      return B9600;
  }
}

class SerialLine final : public Line {
 public:
  explicit SerialLine(std::string path)
      : path_(std::move(path)), input_(kLineBufferBytes), output_(kLineBufferBytes) {}

  ~SerialLine() override {
    RestoreEntry(restoreEntry_);
    if (fd_ >= 0) sys::close(fd_);
  }

  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  bool Open(std::string& problem) override {
    if (opened_) {
      problem = problem_;
      return fd_ >= 0;
    }
    opened_ = true;
    const int fd = RetryOnEintr(
        [&] { return sys::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) {
      problem_ = "cannot open " + path_ + ": " + std::strerror(errno);
      problem = problem_;
      return false;
    }
    termios original{};
    if (sys::tcgetattr(fd, &original) != 0) {
      sys::close(fd);
      problem_ = path_ + " is not a serial device";
      problem = problem_;
      return false;
    }
    restoreEntry_ = RecordTerminal(fd, original);
    fd_ = fd;
    termios raw = original;
    ::cfmakeraw(&raw);
    // The carrier is read from DCD here; the kernel must not act on it.
    raw.c_cflag |= CLOCAL | CREAD;
    // With O_NONBLOCK and VMIN 1 an empty device answers EAGAIN, so a read
    // of nothing is never mistaken for the end of the device.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    RetryOnEintr([&] { return sys::tcsetattr(fd_, TCSANOW, &raw); });
    int lines = 0;
    hasModemLines_ = sys::ioctl(fd_, TIOCMGET, &lines) == 0;
    SetDtr(true);
    return true;
  }

  LineStatus Status() override {
    if (fd_ < 0) return {};
    Pull();
    LineStatus status;
    status.carrier = !ended_ && Carrier();
    status.inputReady = !input_.empty();
    int queued = 0;
    if (sys::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
    status.outputEmpty = output_.empty() && queued == 0;
    status.outputRoom = output_.room() >= (utf8_ ? kLineBytesMax : 1U);
    return status;
  }

  std::optional<std::uint8_t> Receive() override {
    if (fd_ < 0) return std::nullopt;
    if (input_.empty()) Pull();
    if (input_.empty()) return std::nullopt;
    const std::uint8_t c = input_.Front()[0];
    input_.Pop(1);
    return c;
  }

  bool Transmit(std::uint8_t c) override {
    if (fd_ < 0) return false;
    if (ended_) return true;  // the other side is gone: sent into nothing
    // The byte waits for the rest of its run: the door's next wait pushes
    // them all (line.h), a full queue goes at once.
    const Utf8Character sent = LineBytes(c, utf8_);
    if (output_.room() < sent.size) Push();
    return output_.Push(sent.View());
  }

  std::size_t TransmitRun(std::span<const std::uint8_t> bytes) override {
    if (fd_ < 0 || ended_) return 0;
    if (!utf8_) {
      const std::span<const std::uint8_t> run = bytes.first(std::min(bytes.size(), output_.room()));
      output_.Push(run);
      return run.size();
    }
    std::size_t taken = 0;
    for (const std::uint8_t c : bytes) {
      const Utf8Character sent = LineBytes(c, utf8_);
      if (!output_.Push(sent.View())) break;
      ++taken;
    }
    return taken;
  }

  void SendUtf8() override { utf8_ = true; }

  void SetDtr(bool raised) override {
    if (fd_ < 0 || !hasModemLines_) return;
    int dtr = TIOCM_DTR;
    sys::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &dtr);
  }

  void SetRate(std::uint8_t argument) override {
    termios settings{};
    if (fd_ < 0 || sys::tcgetattr(fd_, &settings) != 0) return;
    const speed_t speed = SpeedOfCode(argument);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    // Character format: bits 0-1 data bits less 5, bit 2 two stop bits,
    // bits 3-4 parity (01 odd, 11 even, otherwise none).
    static constexpr std::array<tcflag_t, 4> kSizes = {CS5, CS6, CS7, CS8};
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
    settings.c_cflag |= kSizes[argument & 0x03];
    if ((argument & 0x04) != 0) settings.c_cflag |= CSTOPB;
    const unsigned parity = (argument >> 3) & 0x03;
    if (parity == 1) settings.c_cflag |= PARENB | PARODD;
    if (parity == 3) settings.c_cflag |= PARENB;
    RetryOnEintr([&] { return sys::tcsetattr(fd_, TCSADRAIN, &settings); });
  }

  void SetFlowControl(std::uint8_t bits) override {
    termios settings{};
    if (fd_ < 0 || sys::tcgetattr(fd_, &settings) != 0) return;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    if ((bits & 0x01) != 0) settings.c_iflag |= IXON;   // obey the caller's XOFF
    if ((bits & 0x08) != 0) settings.c_iflag |= IXOFF;  // send XOFF when full
    if ((bits & 0x02) != 0) settings.c_cflag |= CRTSCTS;
    RetryOnEintr([&] { return sys::tcsetattr(fd_, TCSANOW, &settings); });
  }

  void PurgeInput() override {
    if (fd_ < 0) return;
    sys::tcflush(fd_, TCIFLUSH);
    input_.Clear();
  }

  void PurgeOutput() override {
    if (fd_ < 0) return;
    output_.Clear();
    sys::tcflush(fd_, TCOFLUSH);
  }

  bool InputBuffered() override { return !input_.empty(); }

  // A serial line looks at its device on every status call (DCD needs an
  // ioctl in any case), so a sleep need not watch it.
  void Watch(std::vector<pollfd>& fds, WaitKind kind) override {
    if (kind == WaitKind::kInput && fd_ >= 0 && !ended_) fds.push_back(pollfd{fd_, POLLIN, 0});
  }

  void Push() override {
    bool moved = false;
    while (!ended_ && !output_.empty()) {
      const TransferResult sent = WriteSome(fd_, output_.Front(), false);
      if (sent.state == Transfer::kClosed) return Ended();
      if (sent.state == Transfer::kWouldBlock) break;
      moved = moved || sent.bytes > 0;
      output_.Pop(sent.bytes);
    }
    if (output_.empty()) {
      heldSince_.reset();
    } else if (moved || !heldSince_) {
      heldSince_ = std::chrono::steady_clock::now();
    }
  }

  std::optional<std::chrono::steady_clock::time_point> HeldSince() override { return heldSince_; }

  // DCD wakes no poll (the line is opened with CLOCAL, so that the kernel
  // leaves the carrier to the door): a wait looks at it once a second.
  std::optional<std::chrono::steady_clock::time_point> WakeAt() override {
    if (fd_ < 0 || ended_ || !hasModemLines_) return std::nullopt;
    return std::chrono::steady_clock::now() + kCarrierLook;
  }

 private:
  bool Carrier() {
    if (!hasModemLines_) return true;
    int lines = 0;
    if (sys::ioctl(fd_, TIOCMGET, &lines) != 0) return true;
    return (lines & TIOCM_CD) != 0;
  }

  void Ended() {
    ended_ = true;
    output_.Clear();
    heldSince_.reset();
  }

  void Pull() {
    while (!ended_ && input_.room() > 0) {
      std::array<std::uint8_t, kLineBufferBytes> raw{};
      const TransferResult got = ReadSome(fd_, std::span<std::uint8_t>(raw.data(), input_.room()));
      // The end of the device: a pty whose other side closed, a USB adapter
      // pulled out.
      if (got.state == Transfer::kClosed) return Ended();
      if (got.state != Transfer::kMoved) return;
      input_.Push(std::span<const std::uint8_t>(raw.data(), got.bytes));
    }
  }

  std::string path_;
  int fd_ = -1;
  int restoreEntry_ = -1;
  bool opened_ = false;
  bool hasModemLines_ = false;
  bool ended_ = false;
  bool utf8_ = false;
  std::string problem_;
  ByteQueue input_;
  ByteQueue output_;
  std::optional<std::chrono::steady_clock::time_point> heldSince_;
};

}  // namespace

std::unique_ptr<Line> MakeSerialLine(std::string path) {
  return std::make_unique<SerialLine>(std::move(path));
}

}  // namespace dovian::platform::posix
