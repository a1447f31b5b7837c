// Waiting for input from several places at once (the console keyboard and
// the caller's lines), so that a door waiting for a key uses no processor
// and still answers the key at once.
#pragma once

#include <poll.h>

#include <span>
#include <vector>

namespace dovian::platform::posix {

// Something whose input can be waited for.
class InputWatch {
 public:
  virtual ~InputWatch() = default;
  // True when input is already waiting here; a wait then ends at once.
  virtual bool InputBuffered() = 0;
  // Adds the descriptors whose readiness means new input may have come.
  virtual void WatchDescriptors(std::vector<pollfd>& fds) = 0;
};

// Waits at most `maxMillis` milliseconds, returning early when any of
// `sources` has input waiting or one of their descriptors becomes ready.
void WaitForInput(std::span<InputWatch* const> sources, int maxMillis);

}  // namespace dovian::platform::posix
