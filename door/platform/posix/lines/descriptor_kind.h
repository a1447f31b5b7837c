// What a descriptor the board hands down as the caller's line really is,
// for the sysop's report when the door cannot use it as a line.
#pragma once

#include <string>

namespace dovian::platform::posix {

// Empty when `fd` can be a caller's line: a connected socket, a tty or a
// pty. Otherwise what it is instead, as the end of a sentence: "is a
// pipe", "is a file", "is a socket with no peer", "is not open".
std::string DescriptorMisfit(int fd);

}  // namespace dovian::platform::posix
