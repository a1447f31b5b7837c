// What a file make-list will not read or replace is, in the words of its
// messages.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace make_list {

// "a directory, not a regular file", and so for "a FIFO", "a socket" and
// "a device"; "not a regular file" for any other kind but a regular file.
std::string_view NotARegularFile(mode_t mode);

}  // namespace make_list
