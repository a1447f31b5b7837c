// The exclusive lock of a lock file, waited for with a time limit. The lock
// is flock(2)'s, the one the flock(1) command takes, so that a sysop's
// script can hold it while it edits the file the lock guards.
//
// Linux has no timed flock. A lock that is free is taken at once; one that
// is held is waited for by a helper thread blocked in flock, while the door
// sleeps in poll until the helper says it has the lock or the time is up:
// no polling of the lock, and the wait follows the door's clock (a clock
// run fast for a test runs the wait fast too). A helper still blocked when
// the door has given up lets the lock go the moment it gets it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "door/platform/files.h"

namespace dovian::platform::posix {

// Takes the lock of the file at `path` (made empty when missing, never
// removed). kNoError with `lock` holding it; kLockViolation when another
// holder kept it through `limit` or the file system has no locks; the DOS
// error of opening or making the file otherwise.
std::uint16_t LockFileExclusive(const std::string& path, std::chrono::milliseconds limit,
                                std::unique_ptr<FileLock>& lock);

}  // namespace dovian::platform::posix
