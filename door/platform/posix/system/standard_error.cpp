#include "door/platform/posix/system/standard_error.h"

#include <cstdint>
#include <span>
#include <string>

#include "door/platform/posix/system/descriptor_io.h"

namespace dovian::platform::posix {
namespace {

constexpr int kStderr = 2;

class PosixStandardError final : public StandardError {
 public:
  void WriteLine(std::string_view line) override {
    // One write for the whole line, so that lines of other processes on the
    // same descriptor (the nodes of a board) do not come between its parts.
    const std::string shown = OneLine(line) + "\n";
    WriteAll(kStderr, std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size()));
  }
};

}  // namespace

std::unique_ptr<StandardError> MakePosixStandardError() {
  return std::make_unique<PosixStandardError>();
}

}  // namespace dovian::platform::posix
