// Putting a new list where the door reads it, so that a door reading the
// list meanwhile sees the old one or the new one, never part of either.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace make_list {

// Why no list may be written at `path`, judged without following a link:
// empty when nothing is there, or a regular file or a symbolic link (which
// the new list replaces, whatever it points at); otherwise the kind of
// file that is there (a device, a FIFO, a socket or a directory is left as
// it is), or why it could not be looked at.
std::string ListTargetRefusal(const std::filesystem::path& path);

// Writes `bytes` to a new hidden file beside `path` (see partial_file.h),
// flushes it to the disk and renames it over `path`; first it removes the
// hidden files that runs killed while writing left. The new list keeps the
// permissions of the regular file it replaces, or has those the umask
// leaves of rw-rw-rw- when there was none. Answers an empty text, or what
// went wrong (a refusal of ListTargetRefusal among it); then `path` is as
// it was and the new file is gone.
std::string ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace make_list
