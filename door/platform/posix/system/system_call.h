// The one place where a system call interrupted by a signal is tried again.
// Every call of the real machine that can fail with EINTR goes through it,
// so that no other loop has to think about signals.
#pragma once

#include <cerrno>

namespace dovian::platform::posix {

// Runs `call` until it answers something other than -1 with errno EINTR, and
// answers what it answered last. close() must not go through here: on Linux
// the descriptor is gone even when close reports EINTR.
template <typename Call>
auto RetryOnEintr(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace dovian::platform::posix
