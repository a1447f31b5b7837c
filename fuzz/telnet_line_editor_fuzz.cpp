// The line editor fed arbitrary bytes from a telnet client, through the
// telnet input filter of the POSIX line, in pieces as the socket delivers
// them. Input: flags, maximum line length, statement pattern (see
// line_editor_run.h), a seed for the piece lengths, then the raw bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "door/platform/posix/lines/telnet_filter.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/line_editor_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const fuzz::LineEditorScript script = fuzz::ReadScript(input);
  std::uint32_t seed = input.Byte();
  const std::span<const std::uint8_t> raw = input.Rest();

  dovian::platform::posix::TelnetFilter filter;
  std::vector<std::uint8_t> callerData;
  std::vector<std::uint8_t> replies;
  filter.Offer(replies);
  std::size_t at = 0;
  while (at < raw.size()) {
    // Piece lengths 1 to 16 from a small linear congruential sequence, so a
    // command is split at every place over the inputs.
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = std::min<std::size_t>(1 + (seed >> 16) % 16, raw.size() - at);
    const std::size_t dataBefore = callerData.size();
    const std::size_t repliesBefore = replies.size();
    filter.Receive(raw.subspan(at, length), callerData, replies);
    fuzz::Require(callerData.size() - dataBefore <= length, "data never grows past the input");
    // Each answer needs its option byte in this piece, and every answer but
    // the first a whole three-byte command.
    fuzz::Require(replies.size() - repliesBefore <= length + 2, "answers stay in proportion");
    at += length;
  }
  fuzz::RunLineEditor(script, callerData);
  return 0;
}
