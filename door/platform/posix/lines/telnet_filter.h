// The telnet protocol between the caller's telnet client and the door's
// bytes. Incoming: commands and option negotiations are taken out (IAC IAC
// is one FFh byte, subnegotiations are skipped), and CR NUL and CR LF from
// the client arrive as one CR, the Enter key. Outgoing: an FFh byte is sent
// as IAC IAC. When the line opens, the door offers WILL ECHO and WILL
// SUPPRESS-GO-AHEAD, so a plain telnet client stops echoing locally and
// sends each key at once; other options the client asks for are refused.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

namespace dovian::platform::posix {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;  // end of subnegotiation
inline constexpr std::uint8_t kNop = 241;
inline constexpr std::uint8_t kSb = 250;  // begin subnegotiation
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter final {
 public:
  // Appends the offers made when the line opens, and counts them as made.
  void Offer(std::vector<std::uint8_t>& replies);
  // Takes bytes from the client: the caller's data is appended to `data`,
  // the answers to its negotiations to `replies`. A command split between
  // two calls is carried over. `data` never grows by more than raw.size().
  void Receive(std::span<const std::uint8_t> raw, std::vector<std::uint8_t>& data,
               std::vector<std::uint8_t>& replies);
  // Appends `c` as it goes to the client.
  static void Encode(std::uint8_t c, std::vector<std::uint8_t>& out);

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };

  void Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies);

  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  bool afterCr_ = false;
  std::bitset<256> weDo_;    // options the door has said WILL to, and not withdrawn
  std::bitset<256> theyDo_;  // options the client has said WILL to, and the door accepted
};

}  // namespace dovian::platform::posix
