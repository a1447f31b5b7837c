#include "door/platform/posix/lines/fossil_lines.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "door/platform/posix/lines/descriptor_kind.h"
#include "door/platform/posix/lines/line_fd.h"
#include "door/platform/posix/lines/line_local.h"
#include "door/platform/posix/lines/line_serial.h"
#include "door/platform/posix/system/sys_calls.h"

namespace dovian::platform::posix {
namespace {

// Bits of the status word a FOSSIL driver answers besides the library's
// three (fossil_driver.h): room in the output buffer, and a bit the FOSSIL
// standard says is always set.
constexpr std::uint16_t kStatusOutputRoom = 0x2000;
constexpr std::uint16_t kStatusAlwaysSet = 0x0008;

// How long function 02h sleeps between looks at its line.
constexpr int kReceivePollMillis = 10;

// How many of the listed ports a report names before it says "...".
constexpr std::size_t kPortsNamed = 8;

std::unique_ptr<Line> MakeLine(const ListedLine& wanted) {
  switch (wanted.kind) {
    case LineKind::kFd:
      return MakeDescriptorLine(wanted.fd, wanted.fd, false);
    case LineKind::kTelnet:
      return MakeDescriptorLine(wanted.fd, wanted.fd, true);
    case LineKind::kStdio:
      return MakeDescriptorLine(0, 1, false);
    case LineKind::kSerial:
      return MakeSerialLine(wanted.path);
    case LineKind::kNone:
      break;
  }
  return nullptr;
}

// The line reads the door's standard input: `stdio`, or a descriptor that
// is the console's own file.
bool ReadsConsole(const ListedLine& line) {
  return line.kind == LineKind::kStdio || line.console;
}

}  // namespace

FossilLines::FossilLines(Parts parts) : parts_(std::move(parts)) {}

Line* FossilLines::LineOf(std::uint16_t port) {
  if (lastPort_ == port) return lastLine_;
  const auto listed = parts_.listed.find(port);
  Line* line = parts_.unlisted.get();
  if (listed != parts_.listed.end()) {
    auto made = ports_.find(port);
    if (made == ports_.end()) made = ports_.emplace(port, MakeLine(listed->second)).first;
    line = made->second.get();
  }
  lastPort_ = port;
  lastLine_ = line;
  return line;
}

void FossilLines::ReportOnce(std::uint16_t port, const std::string& text) {
  if (portReported_[port] || !parts_.report) return;
  portReported_[port] = true;
  parts_.report("FOSSIL port " + std::to_string(port) + text);
}

std::uint16_t FossilLines::Initialise(Line& line, std::uint16_t port) {
  std::string problem;
  if (!line.Open(problem)) {
    if (!reported_[&line] && parts_.report) {
      reported_[&line] = true;
      parts_.report("FOSSIL port " + std::to_string(port) + ": " + problem);
    }
    return 0;
  }
  if (const auto listed = parts_.listed.find(port); listed != parts_.listed.end()) {
    carrierUnchecked_[port] = true;
    // The console's keyboard gives way only once a line on the console is
    // open to take its bytes: until then (and for good when the board names
    // its own keyboard as the caller's, DOOR.SYS COM0:) the caller's keys
    // come through the keyboard, as on the local line.
    if (ReadsConsole(listed->second) && parts_.dropConsole) parts_.dropConsole();
  } else if (parts_.fossilGiven) {
    // A port the sysop forgot to list (or FOSSIL set to nothing) is the
    // local line, as for a test at the board's keyboard: the caller would
    // wait in vain while the door times out on the console.
    ReportOnce(port, ": FOSSIL lists " + ListedPorts() + "; the door runs on the local line.");
  }
  return kFossilSignature;
}

std::string FossilLines::ListedPorts() const {
  if (parts_.listed.empty()) return "no port";
  std::string ports = parts_.listed.size() == 1 ? "only port " : "only ports ";
  std::size_t named = 0;
  for (const auto& [listed, line] : parts_.listed) {
    if (named == kPortsNamed) return ports + ", ...";
    ports += (named++ == 0 ? "" : ", ") + std::to_string(listed);
  }
  return ports;
}

void FossilLines::ReportMissingCarrier(std::uint16_t port, std::uint16_t status) {
  carrierUnchecked_.erase(port);
  const ListedLine& listedLine = parts_.listed.at(port);
  const bool carrier = (status & kStatusCarrier) != 0;
  // A descriptor that cannot be a line at all (fd:1 when standard output
  // is a pipe) says more than its carrier, and is worth a word even when
  // the door takes it for a line.
  std::string misfit;
  if (listedLine.kind == LineKind::kFd || listedLine.kind == LineKind::kTelnet) {
    misfit = DescriptorMisfit(listedLine.fd);
  }
  if (carrier && misfit.empty()) return;
  const std::string why = misfit.empty() ? "no carrier when the port was opened"
                                         : "descriptor " + std::to_string(listedLine.fd) + " " +
                                               misfit + ", not a connected socket, tty or pty";
  ReportOnce(port, " (" + LineText(listedLine) + "): " + why +
                       (carrier ? "; no caller can be reached on it."
                                : "; the door runs on the local line."));
}

std::uint16_t FossilLines::StatusWord(Line& line) {
  const LineStatus status = line.Status();
  std::uint16_t word = kStatusAlwaysSet;
  const bool hungUp = parts_.hungUp && parts_.hungUp();
  if (status.carrier && !hungUp) word |= kStatusCarrier;
  // The local line never has a carrier, so taking it away would change
  // nothing the library can see: the board's hang-up shows there as a
  // carrier that comes, a change all the same, which ends the run the way
  // a lost carrier ends it on a line (a pty the caller has left, a board
  // that ends its door with SIGHUP).
  if (hungUp && &line == parts_.unlisted.get()) word |= kStatusCarrier;
  if (status.inputReady) word |= kStatusInputReady;
  if (status.outputEmpty) word |= kStatusOutputEmpty;
  if (status.outputRoom) word |= kStatusOutputRoom;
  return word;
}

std::uint16_t FossilLines::PortStatus(Line& line, std::uint16_t port) {
  const std::uint16_t status = StatusWord(line);
  if (!carrierUnchecked_.empty() && carrierUnchecked_.contains(port)) {
    ReportMissingCarrier(port, status);
  }
  return status;
}

RunSent FossilLines::TransmitRun(std::span<const std::uint8_t> bytes, bool echo,
                                 std::uint16_t port) {
  Line* line = LineOf(port);
  if (line == nullptr || (PortStatus(*line, port) & kStatusCarrier) == 0) return {};
  const std::size_t taken = line->TransmitRun(bytes);
  // Each byte's local write would find the carrier there as well: the
  // screen shows them as the echo of the caller's session.
  if (echo && taken > 0 && parts_.localScreen != nullptr) {
    parts_.localScreen->Echo(bytes.first(taken));
  }
  return {.bytes = taken, .carrier = true};
}

std::uint8_t FossilLines::ReceiveWaiting(Line& line) {
  // A FOSSIL waits here for ever; the library asks only when input is
  // waiting. Without a carrier nothing can come, so it answers 0 then.
  for (;;) {
    if (const auto c = line.Receive()) return *c;
    if ((StatusWord(line) & kStatusCarrier) == 0) return 0;
    std::array<InputWatch*, 2> sources = {&line, parts_.localScreen};
    WaitForInput(std::span(sources.data(), parts_.localScreen != nullptr ? 2 : 1),
                 kReceivePollMillis);
  }
}

std::uint16_t FossilLines::Call(FossilFunction function, std::uint8_t argument,
                                std::uint16_t port) {
  Line* line = LineOf(port);
  if (line == nullptr) return 0;
  switch (function) {
    case FossilFunction::kSetRate:
      line->SetRate(argument);
      return StatusWord(*line);
    case FossilFunction::kReceiveWait:
      return ReceiveWaiting(*line);
    case FossilFunction::kStatus:
      return PortStatus(*line, port);
    case FossilFunction::kInitialise:
      return Initialise(*line, port);
    case FossilFunction::kDeinitialise:
      return 0;
    case FossilFunction::kDtr:
      line->SetDtr(argument != 0);
      return 0;
    case FossilFunction::kPurgeOutput:
      line->PurgeOutput();
      return 0;
    case FossilFunction::kPurgeInput:
      line->PurgeInput();
      return 0;
    case FossilFunction::kTransmitNoWait:
      return line->Transmit(argument) ? 1 : 0;
    case FossilFunction::kFlowControl:
      line->SetFlowControl(argument);
      return 0;
    case FossilFunction::kBreakCheck:
      return 0;
    case FossilFunction::kLocalWrite:
      if (parts_.localScreen != nullptr) {
        // With a carrier the screen only shows the caller's session; on the
        // local line (no carrier) it is the caller's screen and misses
        // nothing.
        const std::span<const std::uint8_t> byte(&argument, 1);
        if ((StatusWord(*line) & kStatusCarrier) != 0) {
          parts_.localScreen->Echo(byte);
        } else {
          parts_.localScreen->Session(byte);
        }
      }
      return 0;
  }
  return 0;
}

void FossilLines::SendUtf8(std::uint16_t port) {
  Line* line = LineOf(port);
  if (line == nullptr) return;
  line->SendUtf8();
  // On the local line the caller's screen is the console (a board that runs
  // the door on the caller's terminal without a FOSSIL line for it); with a
  // line on standard input and output the console's texts go to the caller.
  const bool localLine = !parts_.listed.contains(port);
  if ((localLine || parts_.consoleIsLine) && parts_.consoleShowsUtf8) parts_.consoleShowsUtf8();
}

bool FossilLines::BindTelnet(std::uint16_t port, int fd, std::string& why) {
  if (const std::string misfit = DescriptorMisfit(fd); !misfit.empty()) {
    why =
        "descriptor " + std::to_string(fd) + " " + misfit + ", not a connected socket, tty or pty";
    return false;
  }
  // The board's word for this call wins over the standing configuration;
  // a line already made for the port is not the caller's.
  const bool console = IsConsoleFile(fd);
  parts_.listed[port] =
      ListedLine{.kind = LineKind::kTelnet, .fd = fd, .path = {}, .console = console};
  ports_.erase(port);
  lastPort_.reset();
  if (console) {
    parts_.consoleIsLine = true;
    parts_.localScreen = nullptr;
    if (parts_.dropConsole) parts_.dropConsole();
  }
  return true;
}

bool FossilLines::InputBuffered() {
  for (const auto& [port, line] : ports_) {
    if (line && line->InputBuffered()) return true;
  }
  return false;
}

void FossilLines::Push() {
  for (const auto& [port, line] : ports_) {
    if (line) line->Push();
  }
}

void FossilLines::Watch(std::vector<pollfd>& fds, WaitKind kind) {
  for (const auto& [port, line] : ports_) {
    if (line) line->Watch(fds, kind);
  }
}

void FossilLines::Flush(std::chrono::milliseconds stuckLimit) {
  using Clock = std::chrono::steady_clock;
  std::vector<pollfd> fds;
  for (;;) {
    Push();
    std::optional<Clock::time_point> giveUp;
    for (const auto& [port, line] : ports_) {
      if (!line) continue;
      if (const auto held = line->HeldSince()) {
        if (!giveUp || *held + stuckLimit < *giveUp) giveUp = *held + stuckLimit;
      }
    }
    // Nothing held any more (a line that hung up holds nothing).
    if (!giveUp) return;
    const Clock::time_point now = Clock::now();
    if (now >= *giveUp) return;
    fds.clear();
    Watch(fds, WaitKind::kSleep);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*giveUp - now).count();
    const int ready =
        sys::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 0x7FFFFFFF)));
    if (ready < 0 && errno != EINTR) return;
    for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
      if (fds[i].revents != 0) Seen(fds[i]);
    }
  }
}

std::optional<std::chrono::steady_clock::time_point> FossilLines::WakeAt() {
  std::optional<std::chrono::steady_clock::time_point> first;
  for (const auto& [port, line] : ports_) {
    if (!line) continue;
    const auto at = line->WakeAt();
    if (at && (!first || *at < *first)) first = at;
  }
  return first;
}

PortView FossilLines::Look(std::uint16_t port) {
  Line* line = LineOf(port);
  if (line == nullptr) return {};
  const std::uint16_t status = StatusWord(*line);
  PortView look;
  look.carrier = (status & kStatusCarrier) != 0;
  look.inputReady = (status & kStatusInputReady) != 0;
  look.outputRoom = (status & kStatusOutputRoom) != 0;
  look.heldSince = line->HeldSince();
  return look;
}

bool FossilLines::ReachesCaller(int fd) const {
  if (parts_.consoleIsLine && IsConsoleFile(fd)) return true;
  for (const auto& [port, line] : parts_.listed) {
    const bool descriptorLine = line.kind == LineKind::kFd || line.kind == LineKind::kTelnet;
    if (descriptorLine && SameOpenFile(fd, line.fd)) return true;
  }
  return false;
}

void FossilLines::Seen(const pollfd& fd) {
  // Each line picks out its own descriptors.
  for (const auto& [port, line] : ports_) {
    if (line) line->Seen(fd);
  }
}

std::unique_ptr<FossilLines> MakeFossilLines(const FossilConfig* config, LocalScreen* localScreen,
                                             std::function<bool()> hungUp,
                                             std::function<void(const std::string&)> report,
                                             std::function<void()> consoleShowsUtf8,
                                             std::function<void()> dropConsole) {
  FossilLines::Parts parts;
  parts.consoleShowsUtf8 = std::move(consoleShowsUtf8);
  parts.dropConsole = std::move(dropConsole);
  parts.localScreen = localScreen;
  parts.hungUp = std::move(hungUp);
  parts.report = std::move(report);
  if (config != nullptr) {
    parts.unlisted = MakeLocalLine(localScreen);
    parts.listed = config->ports;
    parts.fossilGiven = config->given;
    parts.consoleIsLine = config->consoleIsLine;
  }
  return std::make_unique<FossilLines>(std::move(parts));
}

}  // namespace dovian::platform::posix
