// Reading a text file make-list is given (the areas file, a description
// file) whole, and only when it is one: a FIFO, a socket, a device or a
// directory in its place is refused at once instead of being waited on or
// read for ever.
#pragma once

#include <cstdint>
#include <string>

namespace make_list {

// The most bytes an areas file or a description file may hold: a thousand
// times the largest a board keeps, and little enough to be read whole
// under the memory limit of a cron job.
inline constexpr std::uint64_t kTextFileLimit = std::uint64_t{64} * 1024 * 1024;

// Reads the file `name` (relative to the directory open as `dir`, or to
// the working directory for AT_FDCWD; a symbolic link counts as what it
// points at) into `bytes`. Answers an empty text, or why it was not read:
// the system's reason, the kind of file it is when that is not a regular
// file, or that it holds more than `limit` bytes. The open never waits.
std::string ReadTextFile(int dir, const char* name, std::uint64_t limit, std::string& bytes);

}  // namespace make_list
