// The simulated console: everything the program writes to its standard
// output is kept byte for byte (after ShowUtf8 as the real console shows
// it, bytes 80h-FFh in UTF-8); its standard input is a script of pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/console.h"

namespace sim {

class SimConsole final : public dovian::platform::Console {
 public:
  // Keeps `bytes` at the end of the captured output.
  void Write(std::span<const std::uint8_t> bytes) override;
  // Hands out the next scripted piece of input (at most buffer.size() bytes
  // of it; the rest stays for the next read). 0 once the script is exhausted.
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  void ShowUtf8() override { showUtf8_ = true; }

  // Scripts one piece of standard input, as a terminal hands over one
  // edited line ("yes\r\n") or a pipe a chunk. An empty piece is ignored.
  void AddInput(std::string_view piece);

  // Everything written so far.
  const std::vector<std::uint8_t>& Output() const { return output_; }
  std::string OutputText() const { return std::string(output_.begin(), output_.end()); }
  void ClearOutput() { output_.clear(); }
  // Scripted input not yet read.
  std::size_t InputLeft() const;
  // Whether the program asked for UTF-8.
  bool ShowsUtf8() const { return showUtf8_; }

 private:
  std::vector<std::uint8_t> output_;
  std::deque<std::string> input_;
  bool showUtf8_ = false;
};

}  // namespace sim
