// The board's file names on this machine. Boards copied from DOS name their
// files with backslashes, drive letters and upper-case names; the machine's
// files keep whatever case they were copied with.
#pragma once

#include <string>
#include <string_view>

namespace dovian::platform::posix {

// `name` with every backslash made a slash and a leading drive letter
// ("C:") dropped; a name without either comes back unchanged.
std::string MapDosName(std::string_view name);

// Where a board's name leads on this machine.
struct ResolvedName {
  std::string path;            // the path to open or create
  bool directoryFound = true;  // false when a directory on the way is missing
};

// What the caller already knows of the mapped name as written.
enum class AsWritten {
  kUnknown,
  kMissing,  // an open of it has just failed with ENOENT or ENOTDIR
};

// Maps `name` and, when that exact path does not exist, looks each of its
// components up without regard to ASCII case. A last component with no
// match is kept as written, so that a new file gets the name it was given.
ResolvedName ResolveDosName(std::string_view name, AsWritten known = AsWritten::kUnknown);

}  // namespace dovian::platform::posix
