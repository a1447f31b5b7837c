// The machine's files behind the DOS-style file interface: board names are
// mapped and looked up without regard to case (dos_path.h), failures come
// back as DOS error numbers (dos_error.h), and reads are buffered so that a
// file list read in 128-byte pieces costs one system call per 64 KiB.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "door/platform/files.h"

namespace dovian::platform::posix {

// How an opening for writing waits for the writers' lock that another
// process holds. The clock and the sleep are the real ones unless a test
// gives its own.
struct LockWait {
  std::chrono::milliseconds limit{10000};
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::microseconds)> sleep;
};

// The file system of this machine, relative to the current directory. It
// waits for a held lock at most once: after a wait that ran out, later
// openings take the lock only when it is free at once. Making it also
// makes the process's file-size limit a failed write (SIGXFSZ ignored)
// instead of the end of the process.
std::unique_ptr<FileSystem> MakePosixFileSystem(LockWait wait = {});

}  // namespace dovian::platform::posix
