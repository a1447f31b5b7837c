#include "tools/make-list/list_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace make_list {
namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr int kNameTries = 100;

// Creates the hidden file beside `path`; answers its descriptor or -1.
int CreateBeside(const std::filesystem::path& path, std::filesystem::path& created) {
  const std::filesystem::path directory = path.parent_path();
  const std::string stem = "." + path.filename().string() + ".new-" + std::to_string(::getpid());
  for (int i = 0; i < kNameTries; ++i) {
    created = directory / (stem + (i == 0 ? "" : "-" + std::to_string(i)));
    const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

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

std::string ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path created;
  const int fd = CreateBeside(path, created);
  if (fd < 0) return Failure("cannot create a new file beside " + path.string(), errno);

  std::string failure;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
    failure = Failure("cannot give " + created.string() + " the list's permissions", errno);
  }
  if (failure.empty() && !WriteAll(fd, bytes)) {
    failure = Failure("cannot write " + created.string(), errno);
  }
  if (failure.empty() && ::fsync(fd) != 0) {
    failure = Failure("cannot write " + created.string(), errno);
  }
  if (::close(fd) != 0 && failure.empty()) {
    failure = Failure("cannot write " + created.string(), errno);
  }
  if (failure.empty() && ::rename(created.c_str(), path.c_str()) != 0) {
    failure = Failure("cannot rename " + created.string() + " to " + path.string(), errno);
  }
  if (!failure.empty()) ::unlink(created.c_str());
  return failure;
}

}  // namespace make_list
