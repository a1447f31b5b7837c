/*
 * Answers FOSSIL calls by turning a port number into a Line and a function into an operation on
 * it. MakeFossilLines builds the port table from the configuration; Call then finds the line, acts
 * on it and packs the answer into 16 bits, such as a status word or a received byte. The same
 * table feeds InputBuffered and WatchDescriptors, so an idle wait can wake on the lines in it.
 */
#include "door/platform/posix/fossil_lines.h"

#include <array>
#include <utility>

#include "door/platform/posix/line_fd.h"
#include "door/platform/posix/line_local.h"
#include "door/platform/posix/line_serial.h"

namespace dovian::platform::posix {
namespace {

// Bits of the status word a FOSSIL driver answers besides the library's
// three (fossil_driver.h): room in the output buffer, and a bit the FOSSIL
// standard says is always set.
constexpr std::uint16_t kStatusOutputRoom = 0x2000;
constexpr std::uint16_t kStatusAlwaysSet = 0x0008;

// How long function 02h sleeps between looks at its line.
constexpr int kReceivePollMillis = 10;

}  // namespace

FossilLines::FossilLines(Parts parts) : parts_(std::move(parts)) {}

// A port listed with a null line stays null; only a port absent from the table falls back to the
// unlisted line, which is itself null when there was no configuration.
Line* FossilLines::LineOf(std::uint16_t port) {
  const auto listed = parts_.ports.find(port);
  if (listed != parts_.ports.end()) return listed->second.get();
  return parts_.unlisted.get();
}

// The line's carrier counts only while hungUp, if given, answers false, so either source can drop
// the carrier bit. With output still queued but room for more, no carrier and no input, the word
// is 2008h.
std::uint16_t FossilLines::StatusWord(Line& line) {
  const LineStatus status = line.Status();
  std::uint16_t word = kStatusAlwaysSet;
  if (status.carrier && !(parts_.hungUp && parts_.hungUp())) word |= kStatusCarrier;
  if (status.inputReady) word |= kStatusInputReady;
  if (status.outputEmpty) word |= kStatusOutputEmpty;
  if (status.outputRoom) word |= kStatusOutputRoom;
  return word;
}

std::uint8_t FossilLines::ReceiveWaiting(Line& line) {
  // A FOSSIL waits here for ever; the library asks only when input is
  // waiting. Without a carrier nothing can come, so it answers 0 then.
  for (;;) {
    // Receive comes before the carrier check, so bytes that arrived ahead of a hang-up are still
    // handed out, one per call, before the answer becomes 0.
    if (const auto c = line.Receive()) return *c;
    if ((StatusWord(line) & kStatusCarrier) == 0) return 0;
    // The wait is kept short because hungUp has no descriptor to wake the poll: a change in it is
    // noticed only at the next look.
    const std::array<InputWatch*, 1> sources = {&line};
    WaitForInput(sources, kReceivePollMillis);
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
      return StatusWord(*line);
    case FossilFunction::kInitialise: {
      std::string problem;
      if (line->Open(problem)) return kFossilSignature;
      // Keyed by line, so an initialise that keeps failing is reported once, and ports sharing the
      // unlisted line share that one report.
      if (!reported_[line] && parts_.report) {
        reported_[line] = true;
        parts_.report("FOSSIL port " + std::to_string(port) + ": " + problem);
      }
      return 0;
    }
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
        parts_.localScreen->Write(std::span<const std::uint8_t>(&argument, 1));
      }
      return 0;
  }
  return 0;
}

bool FossilLines::InputBuffered() {
  for (const auto& [port, line] : parts_.ports) {
    if (line && line->InputBuffered()) return true;
  }
  return false;
}

void FossilLines::WatchDescriptors(std::vector<pollfd>& fds) {
  for (const auto& [port, line] : parts_.ports) {
    if (line) line->WatchDescriptors(fds);
  }
}

std::unique_ptr<FossilLines> MakeFossilLines(const FossilConfig* config, Console* localScreen,
                                             std::function<bool()> hungUp,
                                             std::function<void(const std::string&)> report) {
  FossilLines::Parts parts;
  parts.localScreen = localScreen;
  parts.hungUp = std::move(hungUp);
  parts.report = std::move(report);
  if (config != nullptr) {
    parts.unlisted = MakeLocalLine();
    for (const auto& [port, wanted] : config->ports) {
      std::unique_ptr<Line> line;
      switch (wanted.kind) {
        case LineKind::kFd:
          line = MakeDescriptorLine(wanted.fd, wanted.fd, false);
          break;
        case LineKind::kTelnet:
          line = MakeDescriptorLine(wanted.fd, wanted.fd, true);
          break;
        case LineKind::kStdio:
          line = MakeDescriptorLine(0, 1, false);
          break;
        case LineKind::kSerial:
          line = MakeSerialLine(wanted.path);
          break;
        // The null line is still entered in the table; without the entry LineOf would give this
        // port the unlisted local line instead of nothing.
        case LineKind::kNone:
          break;
      }
      parts.ports.emplace(port, std::move(line));
    }
  }
  return std::make_unique<FossilLines>(std::move(parts));
}

}  // namespace dovian::platform::posix
