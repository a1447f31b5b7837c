/*
 * Output gathers in one buffer, converted from code page 437 once UTF-8 is asked for, while input
 * is handed out from a queue of pieces, never two in one read.
 */
#include "tests/sim/sim_console.h"

#include <algorithm>

#include "door/platform/cp437.h"

namespace sim {

void SimConsole::Write(std::span<const std::uint8_t> bytes) {
  if (!showUtf8_) {
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    return;
  }
  for (const std::uint8_t b : bytes) dovian::platform::AppendCp437AsUtf8(b, output_);
}

std::size_t SimConsole::Read(std::span<std::uint8_t> buffer) {
  if (input_.empty() || buffer.empty()) return 0;
  std::string& piece = input_.front();
  const std::size_t n = std::min(buffer.size(), piece.size());
  std::copy_n(piece.begin(), n, buffer.begin());
  piece.erase(0, n);
  // An empty piece left in front would make the next Read return 0, which means the script has
  // ended.
  if (piece.empty()) input_.pop_front();
  return n;
}

void SimConsole::AddInput(std::string_view piece) {
  if (!piece.empty()) input_.emplace_back(piece);
}

std::size_t SimConsole::InputLeft() const {
  std::size_t n = 0;
  for (const std::string& piece : input_) n += piece.size();
  return n;
}

}  // namespace sim
