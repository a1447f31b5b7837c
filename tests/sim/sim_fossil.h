// The simulated FOSSIL driver and the caller behind each of its ports.
//
// Every port is a script: whether a driver answers, the carrier and its
// scheduled changes, the bytes the caller sends and when, and replies the
// caller gives when the door has sent a text (so a whole-run test reads like
// an expect script). The driver side keeps what a test looks at afterwards:
// every call made (function, AL, port, virtual time, answer), the bytes
// transmitted to the caller (the line) and the bytes written to the local
// screen (function 13h), apart from each other.
//
// A port asked for UTF-8 (SendUtf8) converts as the real lines do, with the
// same table: from then on the line holds each byte 80h-FFh the driver
// takes as its code page 437 character in UTF-8, and the output buffer
// counts those bytes; a character is taken whole when the buffer has room
// for all of it (or is empty, so that a buffer smaller than a character
// still moves). The local screen keeps the driver's bytes.
//
// Status (03h) answers 4000h when the output buffer is empty, 0100h when
// input is waiting, 0080h with a carrier, and as a real driver also 0008h
// always and 2000h while the output buffer has room; the library must look
// only at the bits it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/platform/cp437.h"
#include "door/platform/event_wait.h"
#include "door/platform/fossil_driver.h"
#include "tests/sim/sim_clock.h"

namespace sim {

using dovian::platform::FossilFunction;

// What a port is before a test says otherwise.
struct PortDefaults {
  bool driverPresent = true;
  bool carrier = false;
};

// One port of the driver and the caller on it.
class SimPort {
 public:
  SimPort(SimClock& clock, const PortDefaults& defaults);

  // --- The script.

  // Whether a driver answers on this port (initialise answers 1954h).
  void SetDriverPresent(bool present) { driverPresent_ = present; }
  // The carrier from now on.
  void SetCarrier(bool present) { carrier_ = present; }
  // The carrier becomes `present` at virtual time `at`.
  void SetCarrierAt(Nanos at, bool present);
  // The carrier drops once the driver has taken `count` more bytes to send
  // (the door's bytes, however many a UTF-8 line makes of them).
  void DropCarrierAfterBytes(std::uint64_t count) { dropAfter_ = count; }
  // The carrier becomes `present` the moment the local screen (13h) has
  // shown `text`: a change in the middle of a page, wherever the page's
  // writes fall in time.
  void SetCarrierWhenShown(std::string_view text, bool present) {
    carrierWhenShown_ = {std::string(text), present};
  }
  // The caller's bytes arrive in the input buffer at virtual time `at`.
  void CallerSends(std::string_view bytes, Nanos at = Nanos{0});
  void CallerSends(std::span<const std::uint8_t> bytes, Nanos at = Nanos{0});
  // Once the bytes sent since the last match contain `text`, the caller
  // sends `reply`, `after` later. Replies are taken in the order scripted;
  // each waits for the one before it to have matched.
  void When(std::string_view text, std::string_view reply, Nanos after = Nanos{0});
  // Once the bytes sent since the last match contain `text`, the caller
  // hangs up `after` later: the carrier drops. Taken in turn with the
  // replies of When, so "answer the date, then hang up at the prompt" is
  // two lines of script.
  void HangUpWhen(std::string_view text, Nanos after = Nanos{0});
  // A slow line: the output buffer holds at most `capacity` bytes (0 for no
  // limit) and drains `bytesPerSecond` (0 drains at once).
  void SetOutputBuffer(std::size_t capacity, std::uint32_t bytesPerSecond);
  // The caller stops reading: from now on nothing drains from the output
  // buffer (it still takes bytes up to its capacity).
  void StopReading();
  // Whether lowering DTR with a carrier drops it, as a modem hangs up on
  // it; default on.
  void SetHangUpOnDtrLow(bool hangUp) { hangUpOnDtrLow_ = hangUp; }

  // --- The driver side beside the calls.

  // The caller's terminal is UTF-8 from now on.
  void SendUtf8() { utf8_ = true; }

  // --- What happened. The line holds every byte the driver took to send.

  const std::vector<std::uint8_t>& Line() const { return line_; }
  std::string LineText() const { return std::string(line_.begin(), line_.end()); }
  const std::vector<std::uint8_t>& LocalScreen() const { return local_; }
  std::string LocalScreenText() const { return std::string(local_.begin(), local_.end()); }
  bool DriverPresent() const { return driverPresent_; }
  bool Carrier() const { return carrier_; }
  // DTR as last set; a line starts with DTR up, as the board left it.
  bool Dtr() const { return dtr_; }
  // Whether the port was asked for UTF-8.
  bool SendsUtf8() const { return utf8_; }
  // Between an initialise (04h) and a de-initialise (05h).
  bool Initialised() const { return initialised_; }
  // The AL of the last set-rate call (rate code + character format).
  std::optional<std::uint8_t> RateArgument() const { return rateArgument_; }
  std::optional<std::uint8_t> FlowControl() const { return flowControl_; }
  std::optional<std::uint8_t> BreakCheck() const { return breakCheck_; }
  // Bytes arrived and not yet received.
  std::size_t InputWaiting() const { return input_.size(); }
  // Bytes the caller will still send, arrived or not.
  std::size_t CallerBytesLeft() const { return input_.size() + arriving_.size(); }
  // Scripted replies whose text has not been seen yet.
  std::size_t RepliesLeft() const { return rules_.size() - nextRule_; }
  // Bytes taken to send and not yet drained.
  std::size_t OutputQueued() const { return queued_; }
  // Bytes thrown away by purges: output not yet drained, input not yet read.
  std::uint64_t PurgedOutput() const { return purgedOutput_; }
  std::uint64_t PurgedInput() const { return purgedInput_; }

  // --- The driver side: one call, answering AX.
  std::uint16_t Call(FossilFunction function, std::uint8_t argument, std::uint16_t port);

  // --- The machine's waits (sim_event_wait.h) look at the port through these.

  // Brings the line up to the present: carrier changes, arrivals, draining.
  void Update();
  // A transmit of any character would be taken now (in UTF-8 one takes up
  // to three bytes).
  bool HasRoom() const {
    return capacity_ == 0 || queued_ == 0 || queued_ + CharacterBytes() <= capacity_;
  }
  // How long the output has held bytes the caller has not taken: since the
  // last byte drained, or since the first byte of a queue that was empty.
  // Zero while nothing is held.
  Nanos HeldFor() const { return queued_ == 0 ? Nanos{0} : clock_.Elapsed() - heldSince_; }
  // The next moment at which something the wait `what` is for may happen on
  // this line (a byte arrives, room appears, the carrier changes, the held
  // output has stood still for the stuck limit); none when nothing scripted
  // will ever happen.
  std::optional<Nanos> NextEvent(const dovian::platform::WaitFor& what) const;

 private:
  struct Arrival {
    Nanos at;
    std::uint8_t byte;
  };
  struct CarrierChange {
    Nanos at;
    bool present;
  };
  struct Rule {
    std::string text;
    std::string reply;
    Nanos after;
    bool hangUp = false;  // drop the carrier instead of replying
  };

  // Takes `c` to send; false when the output buffer has no room for it.
  bool Transmit(std::uint8_t c);
  // Tries the scripted replies in turn; `tail` > 0 says only the last
  // `tail` bytes of the line are new since the last look.
  void MatchReplies(std::size_t tail);
  std::uint16_t Status() const;
  // The most bytes one transmitted character takes on this line.
  std::size_t CharacterBytes() const { return utf8_ ? dovian::platform::kLineBytesMax : 1; }
  std::uint16_t ReceiveWait(std::uint16_t port);

  SimClock& clock_;
  bool driverPresent_;
  bool carrier_;
  bool dtr_ = true;
  bool hangUpOnDtrLow_ = true;
  bool initialised_ = false;
  bool utf8_ = false;
  std::optional<std::uint64_t> dropAfter_;
  std::optional<std::pair<std::string, bool>> carrierWhenShown_;
  std::vector<CarrierChange> carrierChanges_;  // in time order
  std::deque<Arrival> arriving_;               // in time order
  std::deque<std::uint8_t> input_;
  std::vector<Rule> rules_;
  std::size_t nextRule_ = 0;
  std::size_t matchFrom_ = 0;
  std::size_t capacity_ = 0;
  std::uint32_t bytesPerSecond_ = 0;
  std::size_t queued_ = 0;
  bool stoppedReading_ = false;
  Nanos drainedUntil_{0};
  Nanos heldSince_{0};
  std::vector<std::uint8_t> line_;
  std::vector<std::uint8_t> local_;
  std::optional<std::uint8_t> rateArgument_;
  std::optional<std::uint8_t> flowControl_;
  std::optional<std::uint8_t> breakCheck_;
  std::uint64_t purgedOutput_ = 0;
  std::uint64_t purgedInput_ = 0;
};

// One FOSSIL call as the driver saw it.
struct FossilCall {
  FossilFunction function;
  std::uint8_t argument;
  std::uint16_t port;
  Nanos at;
  std::uint16_t result;
};

class SimFossil final : public dovian::platform::FossilDriver {
 public:
  explicit SimFossil(SimClock& clock) : clock_(clock) {}

  std::uint16_t Call(FossilFunction function, std::uint8_t argument, std::uint16_t port) override;
  void SendUtf8(std::uint16_t port) override { Port(port).SendUtf8(); }
  // Records the binding; a descriptor made a misfit below is refused.
  bool BindTelnet(std::uint16_t port, int fd, std::string& why) override;

  // Makes `fd` a descriptor that cannot be a caller's line, for the reason
  // `why` ("is not open").
  void MakeMisfit(int fd, std::string why) { misfits_[fd] = std::move(why); }
  // Each port bound to a descriptor, with it, in the order of the calls.
  const std::vector<std::pair<std::uint16_t, int>>& Bindings() const { return bindings_; }

  // The port's script and record, made from the defaults on first use.
  SimPort& Port(std::uint16_t port);
  // What a port not yet touched starts as; default: a driver, no carrier.
  void SetPortDefaults(const PortDefaults& defaults) { defaults_ = defaults; }

  // Every call, in order.
  const std::vector<FossilCall>& Calls() const { return calls_; }
  std::vector<FossilCall> CallsOf(FossilFunction function) const;
  // How many calls of `function` were made, with that argument and on that
  // port when they are given: CountCalls(kDtr, 1) == 1 is "DTR raised once".
  int CountCalls(FossilFunction function, std::optional<std::uint8_t> argument = std::nullopt,
                 std::optional<std::uint16_t> port = std::nullopt) const;

 private:
  SimClock& clock_;
  PortDefaults defaults_;
  std::map<std::uint16_t, std::unique_ptr<SimPort>> ports_;
  std::vector<FossilCall> calls_;
  std::map<int, std::string> misfits_;
  std::vector<std::pair<std::uint16_t, int>> bindings_;
};

}  // namespace sim
