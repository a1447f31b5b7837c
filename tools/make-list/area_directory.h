// Reading one file area's directory from the disk: its files and its
// description file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/make-list/descriptions.h"
#include "tools/make-list/entry_columns.h"

namespace make_list {

// A file of an area, as the disk has it.
struct AreaFile {
  std::string name{};  // the directory's bytes
  std::uint64_t size = 0;
  // The time of the last change, for the order of the entries.
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  // The day of the last change on the local clock.
  CalendarDate changedDate{};
};

// A file make-list must not list: the list itself, should it lie in an area.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

// The identity of the file at `path`; unknown when there is none.
FileIdentity IdentityOf(const std::filesystem::path& path);

struct AreaContents {
  // False when the directory could not be opened or read through; then
  // `problems` says why and the area is left out of the list.
  bool readable = false;
  std::vector<AreaFile> files{};
  Descriptions descriptions{};
  // What went wrong without stopping the area, one message each.
  std::vector<std::string> problems{};
};

// Reads the directory `directory`, not descending: every entry that is a
// regular file (a symbolic link counts as what it points at) and whose name
// does not begin with "." becomes a file, except FILES.BBS and DESCRIPT.ION
// (in any case of letters) and `skip`. A file that is gone before it could
// be looked at (a dangling link, a file deleted meanwhile) is passed over.
// Descriptions come from FILES.BBS, or from DESCRIPT.ION when there is no
// FILES.BBS; one that cannot be read as a text file (see text_file.h) is a
// problem, and the files are listed without descriptions.
AreaContents ReadAreaDirectory(const std::filesystem::path& directory, const FileIdentity& skip);

}  // namespace make_list
