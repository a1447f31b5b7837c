#include "door/platform/posix/system/input_watch.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "door/platform/posix/system/sys_calls.h"

namespace dovian::platform::posix {
namespace {

std::int64_t NowMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

void Wait(std::span<InputWatch* const> sources, int millis, WaitKind kind) {
  const std::int64_t deadline = NowMicros() + std::int64_t{millis} * 1000;
  std::vector<pollfd> fds;
  std::vector<InputWatch*> owners;
  for (;;) {
    for (InputWatch* source : sources) source->Push();
    if (kind == WaitKind::kInput) {
      for (InputWatch* source : sources) {
        if (source->InputBuffered()) return;
      }
    }
    fds.clear();
    owners.clear();
    for (InputWatch* source : sources) {
      source->Watch(fds, kind);
      owners.resize(fds.size(), source);
    }
    // Rounded up, so that a sleep never comes out short. A poll that
    // comes back before the deadline with nothing to say (a clock run fast
    // for a test cuts its time-out to nothing) is asked again for the rest.
    const std::int64_t left = std::max<std::int64_t>(deadline - NowMicros(), 0);
    const int ready = sys::poll(fds.data(), fds.size(), static_cast<int>((left + 999) / 1000));
    if (ready < 0 && errno != EINTR) return;
    for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
      if (fds[i].revents != 0) owners[i]->Seen(fds[i]);
    }
    if (NowMicros() >= deadline) return;
  }
}

}  // namespace

void WaitForInput(std::span<InputWatch* const> sources, int maxMillis) {
  Wait(sources, maxMillis, WaitKind::kInput);
}

void SleepWatching(std::span<InputWatch* const> sources, int millis) {
  Wait(sources, millis, WaitKind::kSleep);
}

}  // namespace dovian::platform::posix
