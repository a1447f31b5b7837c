// The shape shared by the fuzz targets: the front of an input read as the
// parameters of one run, little-endian, and the rest handed on as the file
// or the caller's bytes. A short input reads as zeros, so every input is a
// valid run and the fuzzer never wastes work on rejected ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  // The next byte, or 0 when the input is used up.
  std::uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const std::uint8_t b = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return b;
  }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  std::uint32_t Long() {
    const std::uint32_t low = Word();
    return low | (std::uint32_t{Word()} << 16);
  }
  // Everything not yet read.
  std::span<const std::uint8_t> Rest() const { return bytes_; }
  std::string_view RestText() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Every CR LF of `text` as LF alone: a drop file's text with the line ends
// that some boards write, which must read the same.
inline std::string WithLfEnds(std::string_view text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  return lf;
}

// A property every input must keep. A broken one is reported and aborts,
// which the fuzzer records as a crash with the input that broke it.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
