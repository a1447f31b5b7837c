/*
 * Plays a FOSSIL serial driver, with the caller at the far end of the line, on virtual time.
 * Carrier changes and the caller's bytes wait in time-ordered queues, and every driver call first
 * brings the port up to the clock's present before it acts. Sent characters are added to a record
 * of the line and matched against scripted rules, whose replies and hang-ups go back into those
 * same queues. The outer driver makes ports on first use and logs the calls with their start time
 * and result.
 */
#include "tests/sim/sim_fossil.h"

#include <algorithm>
#include <string>

#include "door/platform/cp437.h"

namespace sim {

using dovian::platform::kFossilSignature;
using dovian::platform::kStatusCarrier;
using dovian::platform::kStatusInputReady;
using dovian::platform::kStatusOutputEmpty;

namespace {

// Status bits a real driver sets beside the three the library reads.
constexpr std::uint16_t kStatusAlwaysSet = 0x0008;
// Set whenever the output buffer can take another character, so an empty buffer normally shows it
// together with the output-empty bit.
constexpr std::uint16_t kStatusOutputRoom = 0x2000;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

SimPort::SimPort(SimClock& clock, const PortDefaults& defaults)
    : clock_(clock), driverPresent_(defaults.driverPresent), carrier_(defaults.carrier) {}

void SimPort::SetCarrierAt(Nanos at, bool present) {
  // Kept in time order; changes at the same time apply in the order scripted.
  const auto it = std::upper_bound(carrierChanges_.begin(), carrierChanges_.end(), at,
                                   [](Nanos t, const CarrierChange& c) { return t < c.at; });
  carrierChanges_.insert(it, {at, present});
}

void SimPort::CallerSends(std::string_view bytes, Nanos at) {
  CallerSends(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size()),
              at);
}

// Bytes go in behind those already due at the same moment: "ab" and then "c", both for one time,
// arrive as "abc". A time already past is allowed; those bytes arrive at the next Update.
void SimPort::CallerSends(std::span<const std::uint8_t> bytes, Nanos at) {
  auto it = std::upper_bound(arriving_.begin(), arriving_.end(), at,
                             [](Nanos t, const Arrival& a) { return t < a.at; });
  for (const std::uint8_t b : bytes) {
    // The insertion point moves past each new byte, since inserting at the same place again would
    // reverse the text.
    it = arriving_.insert(it, {at, b});
    ++it;
  }
}

// Rules are used once and in the order given; a later one waits until those before it have
// matched. Matching runs at once because the text may already be on the line, and an empty text
// whose turn has come matches immediately.
void SimPort::When(std::string_view text, std::string_view reply, Nanos after) {
  rules_.push_back({std::string(text), std::string(reply), after});
  MatchReplies(0);
}

void SimPort::HangUpWhen(std::string_view text, Nanos after) {
  rules_.push_back({std::string(text), {}, after, true});
  MatchReplies(0);
}

// A capacity of 0 sets no limit, and a rate of 0 lets bytes leave at once. Update runs first so
// that the time up to now is charged at the old rate; draining at the new rate then starts from
// this moment.
void SimPort::SetOutputBuffer(std::size_t capacity, std::uint32_t bytesPerSecond) {
  Update();
  capacity_ = capacity;
  bytesPerSecond_ = bytesPerSecond;
  drainedUntil_ = clock_.Elapsed();
}

void SimPort::StopReading() {
  // Bytes that were due to leave before this moment still do; what remains stays queued.
  Update();
  stoppedReading_ = true;
}

// Applies everything due up to the clock's time. It must run before the state is read or changed,
// because passing time alone alters nothing in the port.
void SimPort::Update() {
  const Nanos now = clock_.Elapsed();
  std::size_t applied = 0;
  while (applied < carrierChanges_.size() && carrierChanges_[applied].at <= now) {
    carrier_ = carrierChanges_[applied].present;
    ++applied;
  }
  carrierChanges_.erase(carrierChanges_.begin(),
                        carrierChanges_.begin() + static_cast<std::ptrdiff_t>(applied));
  while (!arriving_.empty() && arriving_.front().at <= now) {
    input_.push_back(arriving_.front().byte);
    arriving_.pop_front();
  }
  if (stoppedReading_) {
    // Nothing leaves.
  } else if (bytesPerSecond_ == 0) {
    queued_ = 0;
  } else if (queued_ == 0) {
    // An empty buffer saves up no sending time for later bytes.
    drainedUntil_ = now;
  } else {
    // Only whole bytes leave. At 1000 bytes a second, 2.5 ms send 2 bytes.
    const std::int64_t rate = bytesPerSecond_;
    const auto sent =
        static_cast<std::size_t>((now - drainedUntil_).count() * rate / kNanosPerSecond);
    if (sent >= queued_) {
      queued_ = 0;
      drainedUntil_ = now;
    } else if (sent > 0) {
      queued_ -= sent;
      // Moves on only by the time the sent bytes took, not to the present. In that example it
      // advances 2 ms, and the other half millisecond counts towards the next byte; frequent calls
      // would otherwise lose such remainders and slow the line.
      drainedUntil_ += Nanos{static_cast<std::int64_t>(sent) * kNanosPerSecond / rate};
      // Progress restarts the stuck time, so a slow line that still drains is not taken for a
      // stuck one.
      heldSince_ = drainedUntil_;
    }
  }
}

// The earliest moment at which something asked for in `what` can happen, or nothing when no such
// event is in sight. It changes no state; the caller has to advance the clock and the port.
std::optional<Nanos> SimPort::NextEvent(const dovian::platform::WaitFor& what) const {
  std::optional<Nanos> next;
  const auto consider = [&next](Nanos at) {
    if (!next || at < *next) next = at;
  };
  if (what.input && !arriving_.empty()) consider(arriving_.front().at);
  if (what.carrier && !carrierChanges_.empty()) consider(carrierChanges_.front().at);
  const bool drains = !stoppedReading_ && bytesPerSecond_ != 0;
  if (what.outputRoom && !HasRoom() && drains) {
    // The first moment at which enough bytes have drained for one more.
    const auto bytes = static_cast<std::int64_t>(queued_ + CharacterBytes() - capacity_);
    const std::int64_t rate = bytesPerSecond_;
    // Rounded up to a full nanosecond. One byte at 3 bytes a second takes 333,333,334 ns; a
    // nanosecond less and Update would compute 0 bytes sent, so the waiter would wake to a buffer
    // still full.
    consider(drainedUntil_ + Nanos{(bytes * kNanosPerSecond + rate - 1) / rate});
  }
  // Zero means that no stuck limit is asked for. The moment may already lie in the past when the
  // bytes have been held longer than that.
  if (what.stuckMillis != 0 && queued_ != 0) {
    consider(heldSince_ + std::chrono::milliseconds(what.stuckMillis));
  }
  return next;
}

// Takes the character whole or refuses it with no effect. With a capacity of 4 and 2 bytes queued,
// a three-byte character is refused. An empty buffer takes any character, even one larger than the
// capacity, which could otherwise never be sent.
bool SimPort::Transmit(std::uint8_t c) {
  const dovian::platform::Utf8Character sent = dovian::platform::LineBytes(c, utf8_);
  if (capacity_ != 0 && queued_ != 0 && queued_ + sent.size > capacity_) return false;
  const std::span<const std::uint8_t> bytes = sent.View();
  line_.insert(line_.end(), bytes.begin(), bytes.end());
  if (bytesPerSecond_ != 0 || stoppedReading_) {
    // The stuck time starts when the buffer stops being empty; later characters must not restart
    // it.
    if (queued_ == 0) heldSince_ = clock_.Elapsed();
    queued_ += sent.size;
  }
  MatchReplies(sent.size);
  // Counts accepted characters, not line bytes. The carrier drops after the last one has gone out
  // and its replies are scheduled.
  if (dropAfter_ && --*dropAfter_ == 0) {
    carrier_ = false;
    dropAfter_.reset();
  }
  return true;
}

// `tail` is how many bytes were just added to the line; 0 searches everything since the last
// match. The loop goes on after a match because one byte may satisfy several rules.
void SimPort::MatchReplies(std::size_t tail) {
  while (nextRule_ < rules_.size()) {
    const Rule& rule = rules_[nextRule_];
    // A new byte can only complete a match in the last text-length bytes;
    // looking only there keeps a long listing with an unmatched rule linear.
    std::size_t start = matchFrom_;
    if (tail != 0 && line_.size() > rule.text.size() + tail) {
      // For a five-byte text, one new byte and a line of 1000 bytes, the search starts at 994. The
      // maximum keeps bytes used by an earlier match from being used again.
      start = std::max(start, line_.size() - rule.text.size() - tail);
    }
    const auto from = line_.begin() + static_cast<std::ptrdiff_t>(start);
    const auto found = std::search(from, line_.end(), rule.text.begin(), rule.text.end());
    // An empty text is also "found" at the end of the line, so it has to be told apart from a
    // failed search.
    if (found == line_.end() && !rule.text.empty()) return;
    matchFrom_ = static_cast<std::size_t>(found - line_.begin()) + rule.text.size();
    if (rule.hangUp) {
      SetCarrierAt(clock_.Elapsed() + rule.after, false);
    } else {
      CallerSends(rule.reply, clock_.Elapsed() + rule.after);
    }
    ++nextRule_;
    tail = 0;  // the next rule may match anywhere after this match
  }
}

// Reports the state as it stands, so Update must have run first, as it has in Call.
std::uint16_t SimPort::Status() const {
  std::uint16_t status = kStatusAlwaysSet;
  if (queued_ == 0) status |= kStatusOutputEmpty;
  if (HasRoom()) status |= kStatusOutputRoom;
  if (!input_.empty()) status |= kStatusInputReady;
  if (carrier_) status |= kStatusCarrier;
  return status;
}

std::uint16_t SimPort::ReceiveWait(std::uint16_t port) {
  // The real call blocks until a byte comes; virtual time jumps to it.
  if (input_.empty()) {
    if (arriving_.empty()) {
      clock_.WaitForever("a character from the caller on port " + std::to_string(port));
    }
    clock_.AdvanceTo(arriving_.front().at);
    // Moves the byte that is now due into the input, and also applies the carrier changes and
    // draining that the jump passed over.
    Update();
  }
  const std::uint8_t c = input_.front();
  input_.pop_front();
  return c;
}

std::uint16_t SimPort::Call(FossilFunction function, std::uint8_t argument, std::uint16_t port) {
  Update();
  // Without a driver every function answers 0, so initialising does not return the signature and
  // no state is touched.
  if (!driverPresent_) return 0;
  switch (function) {
    case FossilFunction::kSetRate:
      rateArgument_ = argument;
      return Status();
    case FossilFunction::kReceiveWait:
      return ReceiveWait(port);
    case FossilFunction::kStatus:
      return Status();
    case FossilFunction::kInitialise:
      initialised_ = true;
      return kFossilSignature;
    case FossilFunction::kDeinitialise:
      initialised_ = false;
      return 0;
    case FossilFunction::kDtr:
      dtr_ = argument != 0;
      // Lowering DTR hangs up only on a port set to do so; raising it again does not bring the
      // carrier back.
      if (!dtr_ && carrier_ && hangUpOnDtrLow_) carrier_ = false;
      return 0;
    case FossilFunction::kPurgeOutput:
      // Purged bytes are counted but stay in the record of the line, where they were put when
      // sent.
      purgedOutput_ += queued_;
      queued_ = 0;
      return 0;
    case FossilFunction::kPurgeInput:
      purgedInput_ += input_.size();
      input_.clear();
      return 0;
    case FossilFunction::kTransmitNoWait:
      return Transmit(argument) ? 1 : 0;
    case FossilFunction::kFlowControl:
      flowControl_ = argument;
      return 0;
    case FossilFunction::kBreakCheck:
      breakCheck_ = argument;
      return 0;
    case FossilFunction::kLocalWrite:
      local_.push_back(argument);
      // Compares the end of the local output with the awaited text, backwards from the last
      // character. The length check comes first so that the comparison cannot run past the
      // beginning. The change happens once.
      if (carrierWhenShown_ && local_.size() >= carrierWhenShown_->first.size() &&
          std::equal(carrierWhenShown_->first.rbegin(), carrierWhenShown_->first.rend(),
                     local_.rbegin())) {
        carrier_ = carrierWhenShown_->second;
        carrierWhenShown_.reset();
      }
      return 0;
  }
  return 0;  // a function the library never calls
}

// A descriptor scripted as a misfit is refused with the reason in `why` and not recorded;
// otherwise the binding is noted and `why` is left as it was.
bool SimFossil::BindTelnet(std::uint16_t port, int fd, std::string& why) {
  if (const auto misfit = misfits_.find(fd); misfit != misfits_.end()) {
    why = "descriptor " + std::to_string(fd) + " " + misfit->second;
    return false;
  }
  bindings_.emplace_back(port, fd);
  return true;
}

// The port lives behind a pointer, so the reference handed out stays good when more ports are
// added.
SimPort& SimFossil::Port(std::uint16_t port) {
  std::unique_ptr<SimPort>& slot = ports_[port];
  if (!slot) slot = std::make_unique<SimPort>(clock_, defaults_);
  return *slot;
}

std::uint16_t SimFossil::Call(FossilFunction function, std::uint8_t argument, std::uint16_t port) {
  // Taken before the call, because a waiting receive moves the clock on and the log has to show
  // when the call began.
  const Nanos at = clock_.Elapsed();
  const std::uint16_t result = Port(port).Call(function, argument, port);
  calls_.push_back({function, argument, port, at, result});
  return result;
}

std::vector<FossilCall> SimFossil::CallsOf(FossilFunction function) const {
  std::vector<FossilCall> found;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
               [function](const FossilCall& c) { return c.function == function; });
  return found;
}

// An argument or port left out matches any value; an argument of 0 is a real value and matches
// only calls made with 0.
int SimFossil::CountCalls(FossilFunction function, std::optional<std::uint8_t> argument,
                          std::optional<std::uint16_t> port) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const FossilCall& c) {
    return c.function == function && (!argument || c.argument == *argument) &&
           (!port || c.port == *port);
  }));
}

}  // namespace sim
