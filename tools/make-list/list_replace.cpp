#include "tools/make-list/list_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/make-list/file_kind.h"
#include "tools/make-list/partial_file.h"

namespace make_list {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = ENOSPC;  // a full disk that says nothing
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string Failure(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

std::string ListTargetRefusal(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT) return {};
    return Failure("cannot look at " + path.string(), errno);
  }
  if (S_ISREG(facts.st_mode) || S_ISLNK(facts.st_mode)) return {};
  // A rename over a device, a FIFO or a socket would put a regular file in
  // its place (as root even /dev/null's); one over a directory fails, but
  // only after all the work.
  return "cannot write " + path.string() + ": " + std::string(NotARegularFile(facts.st_mode));
}

std::string ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  if (std::string refusal = ListTargetRefusal(path); !refusal.empty()) return refusal;
  RemoveLeftPartialFiles(path);
  PartialFile partial;
  if (std::string failure = partial.Create(path); !failure.empty()) return failure;
  const std::string created = partial.path().string();

  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(partial.fd(), old.st_mode & 07777) != 0) {
    return Failure("cannot give " + created + " the list's permissions", errno);
  }
  // With SIGXFSZ ignored a file-size limit fails the write (EFBIG) the way
  // a full disk does.
  if (!WriteAll(partial.fd(), bytes) || ::fsync(partial.fd()) != 0) {
    return Failure("cannot write " + created, errno);
  }
  // Looked at again: something else may have been put there meanwhile.
  if (std::string refusal = ListTargetRefusal(path); !refusal.empty()) return refusal;
  return partial.RenameOver(path);
}

}  // namespace make_list
