// What a descriptor the board hands down as the caller's line really is,
// for the sysop's report when the door cannot use it as a line.
#pragma once

#include <string>

namespace dovian::platform::posix {

// Empty when `fd` can be a caller's line: a connected socket, a tty or a
// pty. Otherwise what it is instead, as the end of a sentence: "is a
// pipe", "is a file", "is a socket with no peer", "is not open".
std::string DescriptorMisfit(int fd);

// Whether descriptors `a` and `b` lead to the same file (by device and
// inode, so that a duplicate, or the socket inetd hands down three times,
// counts): the caller's line, given under another number.
bool SameOpenFile(int a, int b);

// Whether `fd` is the same open file as standard input or output: the
// console then is the line.
bool IsConsoleFile(int fd);

}  // namespace dovian::platform::posix
