// The machine's error numbers turned into the DOS error numbers that the
// runtime reports, in exactly one function.
#pragma once

#include <cstdint>

namespace dovian::platform::posix {

// What the failing call was doing; the same errno means different things
// to DOS when it comes from opening, reading or writing.
enum class FileOperation {
  kOpen,   // open, create
  kRead,   // read
  kWrite,  // write, truncate, close (a close may report a lost write)
  kQuery,  // size, position
};

// The DOS error number for `error` (an errno value) met while doing
// `operation`. `directoryFound` tells a missing file (2) from a missing
// directory (3) when opening fails with ENOENT.
std::uint16_t DosErrorFromErrno(int error, FileOperation operation, bool directoryFound = true);

}  // namespace dovian::platform::posix
