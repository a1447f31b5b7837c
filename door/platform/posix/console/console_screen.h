// The sysop's screen: the door's standard output, written so that it never
// holds the door up. What the screen cannot take at once waits in a bounded
// buffer and goes out when the door next waits (or when the screen has room
// again during a wait). Beyond the bound only the local echo of bytes that a
// caller's line with a carrier also carried is dropped: the sysop merely
// watches that session. Everything else (the texts written before the line
// is opened, the runtime's reports, the local line's whole session, where
// the screen is the caller's) is kept; when the buffer is over its bound
// such a write waits for the screen, as a caller's line waits for a caller.
//
// When the screen is a terminal with a UTF-8 locale, or once the screen is
// the caller's and the caller's terminal is UTF-8 (ShowUtf8), bytes 128-255
// become their code page 437 characters as they are taken; control codes
// and escape sequences (the colours) pass unchanged; elsewhere every byte
// passes unchanged.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "door/platform/posix/system/descriptor_io.h"
#include "door/platform/posix/system/input_watch.h"

namespace dovian::platform::posix {

// How much the screen may fall behind: several pages of the listing.
inline constexpr std::size_t kScreenBehindBytes = std::size_t{64} * 1024;
// How long a write that waits for the screen waits while the screen takes
// nothing: the limit a caller's line has for its stuck output. When the
// screen is the caller's (the local line) that is as far as the door goes
// with a caller who no longer reads; the local line then reports its
// output as stuck (HeldSince) and the run ends as for any stuck line.
inline constexpr std::chrono::milliseconds kScreenStuckLimit{300000};

class LocalScreen final : public InputWatch {
 public:
  // `also`: a source the screen's own wait for room watches as well (the
  // board's hang-up), and `giveUp`, asked after each look, ends that wait
  // early (the hang-up has come). `stuckLimit`: kScreenStuckLimit but in
  // tests.
  LocalScreen(int fd, bool showUtf8, InputWatch* also = nullptr,
              std::function<bool()> giveUp = nullptr,
              std::chrono::milliseconds stuckLimit = kScreenStuckLimit);

  // Keeps every byte of `bytes` and hands what the screen takes now.
  void Show(std::span<const std::uint8_t> bytes);
  // The same for bytes that are already the terminal's own (the sysop's
  // typing echoed): shown without the code page 437 translation.
  void ShowRaw(std::span<const std::uint8_t> bytes);
  // Keeps every byte of `bytes` for the next push.
  void Keep(std::span<const std::uint8_t> bytes);
  // The same for the local line's session: the screen is the caller's.
  void Session(std::span<const std::uint8_t> bytes);
  // The screen is the caller's from now on (the console is the caller's
  // line, or the local line's session is shown on it).
  void MarkCallers() { callers_ = true; }
  // Called when a write has waited the stuck limit for a screen that is
  // the caller's: the caller no longer reads, and the run ends as for a
  // line that takes nothing. Bytes still held are let go first.
  void WhenCallersScreenIsStuck(std::function<void()> stuck) { stuck_ = std::move(stuck); }
  // The echo of bytes a caller's line carried: each byte is dropped that
  // finds the screen already `kScreenBehindBytes` behind.
  void Echo(std::span<const std::uint8_t> bytes);
  // From now on bytes 128-255 are shown in UTF-8, whatever the terminal.
  void ShowUtf8() { showUtf8_ = true; }
  // Whether bytes wait for the screen.
  bool Holding() const { return start_ < held_.size(); }
  // While bytes wait: since when the screen has taken none of them (the
  // last byte it took, or the moment they began to wait). None while
  // nothing waits.
  std::optional<std::chrono::steady_clock::time_point> HeldSince() const;
  // Bytes have waited the whole stuck limit with the screen taking none.
  bool Stuck() const;
  // At the end of the run: waits at most `limit` for the screen to take
  // what is held, then lets the rest go.
  void Flush(std::chrono::milliseconds limit);

  // The waits of the door push the held bytes and watch the screen for room.
  void Push() override;
  bool InputBuffered() override { return false; }
  void Watch(std::vector<pollfd>& fds, WaitKind kind) override;
  void Seen(const pollfd& fd) override;

 private:
  void Append(std::span<const std::uint8_t> bytes, bool translate = true);
  // Waits until the held bytes are within the bound, the screen is gone,
  // it has taken nothing for the stuck limit or `giveUp` says so; then lets
  // go of what is beyond the bound.
  void WaitForRoom();

  SharedDescriptor out_;
  bool showUtf8_;
  InputWatch* also_;
  std::function<bool()> giveUp_;
  std::chrono::milliseconds stuckLimit_;
  std::function<void()> stuck_;
  bool callers_ = false;
  bool gone_ = false;  // nobody reads the screen any more
  std::string held_;
  std::size_t start_ = 0;  // held_[start_...] still to write
  std::chrono::steady_clock::time_point heldSince_{};
};

}  // namespace dovian::platform::posix
