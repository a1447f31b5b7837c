#include "door/platform/posix/lines/telnet_filter.h"

namespace dovian::platform::posix {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kNul = 0;

void Say(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), {telnet::kIac, verb, option});
}

bool DoorOffers(std::uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead;
}

}  // namespace

void TelnetFilter::Offer(std::vector<std::uint8_t>& replies) {
  // IAC WILL ECHO: the door echoes, the client need not.
  Say(telnet::kWill, telnet::kEcho, replies);
  // IAC WILL SUPPRESS-GO-AHEAD: full duplex, keys go out one by one.
  Say(telnet::kWill, telnet::kSuppressGoAhead, replies);
  weDo_.set(telnet::kEcho);
  weDo_.set(telnet::kSuppressGoAhead);
}

// Answers as the telnet option rules want: a request that matches the state
// already agreed is not answered (that is how negotiation loops are avoided),
// a change is acknowledged, anything the door does not offer is refused.
void TelnetFilter::Negotiate(std::uint8_t verb, std::uint8_t option,
                             std::vector<std::uint8_t>& replies) {
  switch (verb) {
    case telnet::kDo:
      if (weDo_.test(option)) return;
      if (DoorOffers(option)) {
        weDo_.set(option);
        Say(telnet::kWill, option, replies);
      } else {
        Say(telnet::kWont, option, replies);
      }
      return;
    case telnet::kDont:
      if (!weDo_.test(option)) return;
      weDo_.reset(option);
      Say(telnet::kWont, option, replies);
      return;
    case telnet::kWill:
      if (theyDo_.test(option)) return;
      // The client suppressing go-aheads is welcome; nothing else is used.
      if (option == telnet::kSuppressGoAhead) {
        theyDo_.set(option);
        Say(telnet::kDo, option, replies);
      } else {
        Say(telnet::kDont, option, replies);
      }
      return;
    case telnet::kWont:
      if (!theyDo_.test(option)) return;
      theyDo_.reset(option);
      Say(telnet::kDont, option, replies);
      return;
    default:
      return;
  }
}

void TelnetFilter::Receive(std::span<const std::uint8_t> raw, std::vector<std::uint8_t>& data,
                           std::vector<std::uint8_t>& replies) {
  for (const std::uint8_t b : raw) {
    switch (state_) {
      case State::kData:
        if (b == telnet::kIac) {
          state_ = State::kIac;
          break;
        }
        // The client's Enter is CR LF or CR NUL: the second byte goes.
        if (afterCr_ && (b == kLf || b == kNul)) {
          afterCr_ = false;
          break;
        }
        afterCr_ = b == kCr;
        data.push_back(b);
        break;
      case State::kIac:
        if (b == telnet::kIac) {
          afterCr_ = false;
          data.push_back(telnet::kIac);  // IAC IAC: a data byte FFh
          state_ = State::kData;
        } else if (b == telnet::kSb) {
          state_ = State::kSub;
        } else if (b >= telnet::kWill) {
          verb_ = b;
          state_ = State::kOption;
        } else {
          state_ = State::kData;  // NOP, GA, AYT, IP and the rest: nothing for the door
        }
        break;
      case State::kOption:
        Negotiate(verb_, b, replies);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == telnet::kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        if (b == telnet::kSe) {
          state_ = State::kData;
        } else if (b == telnet::kIac) {
          state_ = State::kSub;  // a doubled FFh inside the subnegotiation
        } else {
          // A subnegotiation that never ended: what follows is a command.
          state_ = State::kIac;
          const std::uint8_t again[] = {b};
          Receive(again, data, replies);
        }
        break;
    }
  }
}

void TelnetFilter::Encode(std::uint8_t c, std::vector<std::uint8_t>& out) {
  out.push_back(c);
  if (c == telnet::kIac) out.push_back(telnet::kIac);
}

}  // namespace dovian::platform::posix
