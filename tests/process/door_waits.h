// Knowing from outside that the built door waits for its caller's key, so
// that a test can hang up exactly there and nowhere else: a hang-up while
// the door still sends its prompt is a failed write (192), one during the
// wait for the key a failed key (8 at "More").
#pragma once

#include <sys/syscall.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/launcher.h"

namespace tembrel::process_test {

// What /proc says the process is doing: the system call it is blocked in
// (-1 while it runs, or when it cannot be read) and that call's third
// argument.
struct BlockedCall {
  long number = -1;
  unsigned long third = 0;
};

inline BlockedCall BlockedIn(pid_t pid) {
  BlockedCall call;
  std::FILE* in = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
  if (in == nullptr) return call;
  long number = -1;
  unsigned long first = 0;
  unsigned long second = 0;
  unsigned long third = 0;
  if (std::fscanf(in, "%ld %lx %lx %lx", &number, &first, &second, &third) == 4) {
    call = {number, third};
  }
  std::fclose(in);
  return call;
}

// Whether a poll with this timeout (its third argument) is one of the short
// steps a door may take while it sends: a door that waits for a key with
// one deadline polls for longer, or for ever (-1).
inline bool IsShortStep(unsigned long timeout) {
  return static_cast<int>(timeout) >= 0 && static_cast<int>(timeout) <= 10;
}

// Waits until the door, which has sent the caller everything up to its
// prompt, waits for the key: it sleeps in a wait for input longer than a
// sending step. False when the door ended or the deadline passed first.
inline bool WaitsForAKey(test::Process& door, std::chrono::milliseconds timeout = test::kGuard) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (door.Running()) {
    const BlockedCall call = BlockedIn(door.pid());
    const bool longPoll = call.number == SYS_poll && !IsShortStep(call.third);
    const bool otherWait = call.number == SYS_ppoll || call.number == SYS_pselect6 ||
                           call.number == SYS_epoll_wait || call.number == SYS_epoll_pwait;
    if (longPoll || otherWait) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace tembrel::process_test
