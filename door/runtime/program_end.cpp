// The end of the program: the I/O check, Halt and the runtime error report,
// each closing the standard slots first.
#include "door/runtime/text_runtime.h"

#include <cstdlib>
#include <string>

namespace dovian::runtime {
namespace {

// The part of a source path after its last slash, for runtime error reports.
std::string_view BaseName(const char* path) {
  std::string_view p(path);
  const auto slash = p.find_last_of("/\\");
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

}  // namespace

void TextRuntime::CheckIo(CodeLocation where) {
  if (pending_ != 0) RunError(pending_, where);
}

void TextRuntime::CloseQuietly(TextDevice& device) {
  if (device.mode == kModeClosed) return;
  pending_ = 0;
  // An output whose last write failed has consumed what it held, and a
  // second try would only wait as long again for a line that has already
  // said it is stuck (300 seconds for a caller who stopped reading).
  const bool stuck = &device == &output_ && outputFailed_ && device.bufferPos == 0;
  if (device.mode == kModeOutput && device.transfer && !stuck) device.transfer(device);
  if (device.close) device.close(device);
  device.mode = kModeClosed;
}

void TextRuntime::Halt(int status) {
  // A device operation that ends the program while the streams are being
  // closed must not close them a second time.
  if (!halting_) {
    halting_ = true;
    CloseQuietly(input_);
    CloseQuietly(output_);
  }
  process_.Exit(status);
  std::abort();  // a machine whose exit returned
}

void TextRuntime::RunError(std::uint16_t code, CodeLocation where) {
  if (!halting_) {
    halting_ = true;
    CloseQuietly(input_);
    CloseQuietly(output_);
  }
  // The code location is the source file and line of the checked statement.
  std::string report = "Runtime error " + std::to_string(code) + " at ";
  report += BaseName(where.file);
  report += ":" + std::to_string(where.line) + ".\r\n";
  console_.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(report.data()),
                                               report.size()));
  process_.Exit(code);
  std::abort();  // a machine whose exit returned
}

}  // namespace dovian::runtime
