// The hidden file a new list is written to before it is renamed over the
// list: ".NAME.new-PID" beside it (".NAME.new-PID-N" when that name is
// taken). Its writer holds a lock on it for as long as it writes, so that a
// later run tells a file left by a run that was killed from one still being
// written, and removes only the first.
#pragma once

#include <filesystem>
#include <string>

namespace make_list {

// A partial file of this run; removed when the object goes, unless it was
// renamed over the list.
class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the file beside `list` (with the permissions the umask leaves
  // of rw-rw-rw-) and locks it. Answers an empty text, or what went wrong.
  std::string Create(const std::filesystem::path& list);

  // The open file to write to, and its name.
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Closes the file and renames it over `list`, the lock held until the
  // rename is done. Answers an empty text, or what went wrong (then the
  // file goes with the object).
  std::string RenameOver(const std::filesystem::path& list);

 private:
  int fd_ = -1;
  std::filesystem::path path_{};
  bool renamed_ = false;
};

// Removes each partial file of `list` that no writer holds any more: a
// regular file named as this run names its own, whose lock it can take.
// What cannot be removed is left for a later run, without a word: it only
// takes room.
void RemoveLeftPartialFiles(const std::filesystem::path& list);

}  // namespace make_list
