/*
 * Input goes byte by byte through Step, whose state outlives a call, so a telnet sequence split
 * between two pieces is still recognised. Output keeps no state: ToCaller converts each piece,
 * then doubles FFh in the result.
 */
#include "tests/process/stand_in/relay_bytes.h"

#include <cstdint>

#include "door/platform/cp437.h"

namespace tembrel::process_test {
namespace {

constexpr unsigned char kIac = 0xFF;
constexpr unsigned char kSb = 0xFA;
constexpr unsigned char kSe = 0xF0;
constexpr unsigned char kWill = 0xFB;
constexpr unsigned char kDont = 0xFE;

}  // namespace

std::string TelnetInputFilter::Take(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) Step(static_cast<unsigned char>(c), out);
  return out;
}

void TelnetInputFilter::Data(unsigned char b, std::string& out) const {
  if (relay_.dropCtrlC && b == 0x03) return;
  out += static_cast<char>(b);
}

void TelnetInputFilter::Step(unsigned char b, std::string& out) {
  if (relay_.telnetInput == PtyRelay::TelnetInput::kIacAndNextTwoDropped) {
    // The count carries over to the next piece. A doubled IAC gets no special treatment here: FF
    // FF 41 vanishes whole.
    if (skip_ > 0) {
      --skip_;
    } else if (b == kIac) {
      skip_ = 2;
    } else {
      Data(b, out);
    }
    return;
  }
  switch (state_) {
    case State::kCr:
      state_ = State::kData;
      if (b == '\0' || b == '\n') return;  // the rest of the client's Enter
      // Any other byte after CR is ordinary input, so CR CR gives two CRs and CR IAC still opens a
      // command.
      [[fallthrough]];
    case State::kData:
      if (b == kIac) {
        state_ = State::kCommand;
      } else {
        Data(b, out);
        if (b == '\r') state_ = State::kCr;
      }
      return;
    case State::kCommand:
      if (b == kIac) {
        out += static_cast<char>(kIac);
        // WILL, WONT, DO and DONT (FBh to FEh) have an option byte to swallow; other commands
        // except SB end here.
        state_ = State::kData;
      } else if (b >= kWill && b <= kDont) {
        state_ = State::kOption;
      } else {
        state_ = b == kSb ? State::kSub : State::kData;
      }
      return;
    case State::kOption:
      state_ = State::kData;
      return;
    case State::kSub:
      if (b == kIac) state_ = State::kSubIac;
      return;
    case State::kSubIac:
      // Only IAC SE ends a subnegotiation; a doubled IAC inside it is data and stays in it.
      state_ = b == kSe ? State::kData : State::kSub;
      return;
  }
}

std::string ToCaller(const PtyRelay& relay, std::string_view bytes) {
  std::string converted;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (relay.lfToCrLf && b == '\n') {
      converted += "\r\n";
    } else if (relay.cp437ToUtf8) {
      dovian::platform::AppendCp437AsUtf8(b, converted);
    } else {
      converted += c;
    }
  }
  // Doubling comes after conversion, since an FFh doubled earlier would be converted as two
  // characters.
  std::string out;
  for (const char c : converted) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace tembrel::process_test
