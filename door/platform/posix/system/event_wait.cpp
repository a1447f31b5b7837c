/*
 * Runs a loop that alternates between looking at state and sleeping in one poll() until a wait has
 * an answer. Each round pushes held output, tests the port, keys and hang-up flag, then works out
 * the nearest moment worth waking for. Poll only passes events to their sources and decides
 * nothing itself, so the next round's looks find what changed. Deadlines count milliseconds from
 * the object's construction, the same scale MonotonicMillis reports.
 */
#include "door/platform/posix/system/event_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "door/platform/posix/system/sys_calls.h"

namespace dovian::platform::posix {
namespace {

using Clock = std::chrono::steady_clock;

class PosixEventWait final : public EventWait {
 public:
  explicit PosixEventWait(WaitSources sources)
      : sources_(std::move(sources)), start_(Clock::now()) {}

  std::uint64_t MonotonicMillis() override {
    // Rounding up keeps short waits whole: at 10.2 ms this answers 11, so a deadline set 5 later
    // falls at 16, not before 15.2.
    const auto since = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - start_);
    return static_cast<std::uint64_t>(std::max<std::int64_t>(since.count(), 0));
  }

  WaitEnd Wait(const WaitFor& what, std::uint64_t deadline) override {
    std::optional<Clock::time_point> end;
    if (deadline != kNoDeadline) end = start_ + std::chrono::milliseconds(deadline);
    const std::chrono::milliseconds stuck(what.stuckMillis);
    const bool takesKeys = what.localKey && sources_.keyboard != nullptr;

    // A hang-up signal seen by an earlier wait has had its say there.
    const bool hungUpAtStart = sources_.hungUp && sources_.hungUp();
    for (;;) {
      Push();
      const PortView port = sources_.port(what.port);
      // Readiness is tested before the time limits, so a wait whose deadline has already passed
      // still answers kReady when something is there.
      if ((what.input && port.inputReady) || (what.outputRoom && port.outputRoom) ||
          (takesKeys && sources_.keyWaiting())) {
        return WaitEnd::kReady;
      }
      if ((what.carrier && port.carrier != *what.carrier) ||
          (sources_.hungUp && sources_.hungUp() != hungUpAtStart)) {
        return WaitEnd::kCarrier;
      }
      const Clock::time_point now = Clock::now();
      std::optional<Clock::time_point> wake = end;
      // Keeps the earliest moment and ignores empty ones; if none is given, wake stays empty and
      // the poll has no time-out.
      const auto consider = [&wake](std::optional<Clock::time_point> at) {
        if (at && (!wake || *at < *wake)) wake = at;
      };
      if (what.stuckMillis != 0 && port.heldSince) {
        if (now - *port.heldSince >= stuck) return WaitEnd::kStuck;
        consider(*port.heldSince + stuck);
      }
      if (end && now >= *end) return WaitEnd::kDeadline;
      for (InputWatch* source : sources_.always) consider(source->WakeAt());
      if (takesKeys) consider(sources_.keyboard->WakeAt());
      Poll(what, takesKeys, wake, now);
    }
  }

 private:
  void Push() {
    for (InputWatch* source : sources_.always) source->Push();
  }

  void Poll(const WaitFor& what, bool takesKeys, std::optional<Clock::time_point> wake,
            Clock::time_point now) {
    fds_.clear();
    owners_.clear();
    const WaitKind kind = what.input || takesKeys ? WaitKind::kInput : WaitKind::kSleep;
    for (InputWatch* source : sources_.always) {
      source->Watch(fds_, kind);
      // Gives every descriptor the source just added to itself as owner, keeping both lists index
      // for index. This relies on Watch only appending, be it none, one or several.
      owners_.resize(fds_.size(), source);
    }
    if (takesKeys) {
      sources_.keyboard->Watch(fds_, WaitKind::kInput);
      owners_.resize(fds_.size(), sources_.keyboard);
    }
    int timeout = -1;
    if (wake) {
      // Rounded up, so that the wait never ends short of its moment.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
      timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, 0x7FFFFFFF));
    }
    const int ready = sys::poll(fds_.data(), fds_.size(), timeout);
    // An interrupted poll falls through to another round, where a hang-up noted by a signal is
    // seen.
    if (ready < 0 && errno != EINTR && errno != EAGAIN) {
      // Nothing to wait on can be watched; waiting out the time is all
      // that is left, and a wait with no end would never come back.
      if (timeout < 0) timeout = 1000;
      sys::poll(nullptr, 0, timeout);
      return;
    }
    for (std::size_t i = 0; ready > 0 && i < fds_.size(); ++i) {
      if (fds_[i].revents != 0) owners_[i]->Seen(fds_[i]);
    }
  }

  WaitSources sources_;
  Clock::time_point start_;
  std::vector<pollfd> fds_;
  std::vector<InputWatch*> owners_;
};

}  // namespace

std::unique_ptr<EventWait> MakePosixEventWait(WaitSources sources) {
  return std::make_unique<PosixEventWait>(std::move(sources));
}

}  // namespace dovian::platform::posix
