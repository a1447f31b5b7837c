#include "door/platform/posix/system/standard_error.h"

#include <syslog.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "door/platform/posix/system/descriptor_io.h"

namespace dovian::platform::posix {
namespace {

constexpr int kStderr = 2;

class PosixStandardError final : public StandardError {
 public:
  explicit PosixStandardError(std::function<bool()> reachesCaller)
      : reachesCaller_(std::move(reachesCaller)) {}

  void WriteLine(std::string_view line) override {
    // A line for the sysop on the caller's line would land in the middle of
    // the caller's screen (and unescaped in a telnet stream). Dropping it
    // would make the failure silent again; syslog is where a daemon's
    // messages go when it has no terminal, and where the sysop of an inetd
    // or systemd service looks (the journal).
    if (reachesCaller_ && reachesCaller_()) {
      ::syslog(LOG_USER | LOG_WARNING, "%s", OneLine(line).c_str());
      return;
    }
    // One write for the whole line, so that lines of other processes on the
    // same descriptor (the nodes of a board) do not come between its parts.
    const std::string shown = OneLine(line) + "\n";
    WriteAll(kStderr, std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size()));
  }

 private:
  std::function<bool()> reachesCaller_;
};

}  // namespace

std::unique_ptr<StandardError> MakePosixStandardError(std::function<bool()> reachesCaller) {
  return std::make_unique<PosixStandardError>(std::move(reachesCaller));
}

}  // namespace dovian::platform::posix
