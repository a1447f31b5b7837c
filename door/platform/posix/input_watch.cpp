#include "door/platform/posix/input_watch.h"

#include "door/platform/posix/system_call.h"

namespace dovian::platform::posix {

void WaitForInput(std::span<InputWatch* const> sources, int maxMillis) {
  std::vector<pollfd> fds;
  for (InputWatch* source : sources) {
    if (source->InputBuffered()) return;
    source->WatchDescriptors(fds);
  }
  // With nothing to watch this is a plain sleep of maxMillis.
  RetryOnEintr([&] { return ::poll(fds.data(), fds.size(), maxMillis); });
}

}  // namespace dovian::platform::posix
