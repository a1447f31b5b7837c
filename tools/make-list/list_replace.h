// Putting a new list where the door reads it, so that a door reading the
// list meanwhile sees the old one or the new one, never part of either.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace make_list {

// Writes `bytes` to a new hidden file beside `path` (created only for this
// run), flushes it to the disk and renames it over `path`. The new list
// keeps the permissions of the one it replaces, or has those the umask
// leaves of rw-rw-rw- when there was none. Answers an empty text, or what
// went wrong; then `path` is as it was and the new file is gone.
std::string ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace make_list
