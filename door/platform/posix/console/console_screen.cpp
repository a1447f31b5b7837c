#include "door/platform/posix/console/console_screen.h"

#include <algorithm>
#include <utility>

#include "door/platform/cp437.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {
namespace {

// How long one look for room on a stalled screen waits, so that the end of
// the run's flush keeps its limit.
constexpr int kRoomPollMillis = 100;

}  // namespace

LocalScreen::LocalScreen(int fd, bool showUtf8, InputWatch* also, std::function<bool()> giveUp,
                         std::chrono::milliseconds stuckLimit)
    : out_(fd),
      showUtf8_(showUtf8),
      also_(also),
      giveUp_(std::move(giveUp)),
      stuckLimit_(stuckLimit) {}

std::optional<std::chrono::steady_clock::time_point> LocalScreen::HeldSince() const {
  if (!Holding() || gone_) return std::nullopt;
  return heldSince_;
}

bool LocalScreen::Stuck() const {
  return Holding() && !gone_ && std::chrono::steady_clock::now() - heldSince_ >= stuckLimit_;
}

void LocalScreen::Append(std::span<const std::uint8_t> bytes, bool translate) {
  if (gone_ || bytes.empty()) return;
  if (start_ == held_.size()) {
    held_.clear();
    start_ = 0;
    heldSince_ = std::chrono::steady_clock::now();
  } else if (start_ > kScreenBehindBytes) {
    held_.erase(0, start_);
    start_ = 0;
  }
  if (!showUtf8_ || !translate) {
    held_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return;
  }
  for (const std::uint8_t b : bytes) AppendCp437AsUtf8(b, held_);
}

void LocalScreen::Show(std::span<const std::uint8_t> bytes) {
  Keep(bytes);
  Push();
}

void LocalScreen::ShowRaw(std::span<const std::uint8_t> bytes) {
  Append(bytes, false);
  Push();
}

void LocalScreen::Keep(std::span<const std::uint8_t> bytes) {
  Append(bytes);
  if (held_.size() - start_ > kScreenBehindBytes) WaitForRoom();
}

void LocalScreen::Session(std::span<const std::uint8_t> bytes) {
  callers_ = true;
  Keep(bytes);
}

void LocalScreen::Echo(std::span<const std::uint8_t> bytes) {
  // As the bytes would come one by one: each is kept while the screen is
  // within the bound, and the first that finds it at the bound even after
  // a push is dropped with the rest (the screen takes nothing meanwhile).
  // Untranslated, the bytes up to the bound go in one piece.
  while (!bytes.empty()) {
    if (held_.size() - start_ >= kScreenBehindBytes) {
      Push();
      if (held_.size() - start_ >= kScreenBehindBytes) return;
    }
    const std::size_t room = kScreenBehindBytes - (held_.size() - start_);
    const std::size_t piece = showUtf8_ ? 1 : std::min(room, bytes.size());
    Append(bytes.first(piece));
    bytes = bytes.subspan(piece);
  }
}

void LocalScreen::Push() {
  while (Holding() && !gone_) {
    const auto* from = reinterpret_cast<const std::uint8_t*>(held_.data()) + start_;
    const TransferResult result = out_.Write({from, held_.size() - start_});
    if (result.state == Transfer::kWouldBlock) return;
    if (result.state == Transfer::kClosed) {
      gone_ = true;
      break;
    }
    start_ += result.bytes;
    if (result.bytes > 0) heldSince_ = std::chrono::steady_clock::now();
  }
  if (!Holding() || gone_) {
    held_.clear();
    start_ = 0;
  }
}

void LocalScreen::WaitForRoom() {
  using std::chrono::steady_clock;
  Push();
  std::vector<pollfd> fds;
  while (!gone_ && held_.size() - start_ > kScreenBehindBytes) {
    if (giveUp_ && giveUp_()) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(heldSince_ + stuckLimit_ -
                                                                   steady_clock::now());
    if (left.count() <= 0) {
      if (callers_ && stuck_) {
        // Nobody will take what is held: the end of the run must not wait
        // for it again.
        gone_ = true;
        held_.clear();
        start_ = 0;
        stuck_();
      }
      break;
    }
    fds.assign(1, pollfd{out_.fd(), POLLOUT, 0});
    if (also_ != nullptr) also_->Watch(fds, WaitKind::kSleep);
    const int ready = RetryOnEintr([&] {
      return sys::poll(fds.data(), fds.size(),
                       static_cast<int>(std::min<std::int64_t>(left.count(), kRoomPollMillis)));
    });
    for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
      if (fds[i].revents != 0) also_->Seen(fds[i]);
    }
    Push();
  }
  // The screen is not taking what it is given: the door goes on, and keeps
  // only the bound's worth for it. A screen that is the caller's is stuck,
  // which the local line reports (HeldSince) at the door's next wait.
  if (held_.size() - start_ > kScreenBehindBytes) held_.resize(start_ + kScreenBehindBytes);
}

void LocalScreen::Flush(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Push();
  while (Holding() && !gone_) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    PollOne(out_.fd(), POLLOUT, static_cast<int>(left.count()));
    Push();
  }
  held_.clear();
  start_ = 0;
}

void LocalScreen::Watch(std::vector<pollfd>& fds, WaitKind) {
  if (Holding() && !gone_) fds.push_back(pollfd{out_.fd(), POLLOUT, 0});
}

void LocalScreen::Seen(const pollfd& fd) {
  if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    gone_ = true;
    held_.clear();
    start_ = 0;
    return;
  }
  Push();
}

}  // namespace dovian::platform::posix
