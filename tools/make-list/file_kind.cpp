/*
 * Picks the message wording for a file from the type bits of its mode.
 */
#include "tools/make-list/file_kind.h"

#include <sys/stat.h>

namespace make_list {

std::string_view NotARegularFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory, not a regular file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  // A regular file would end up here too, so test for one before calling.
  return "not a regular file";
}

}  // namespace make_list
