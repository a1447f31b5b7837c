#include "door/platform/posix/lines/descriptor_kind.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {

std::string DescriptorMisfit(int fd) {
  struct stat info {};
  if (RetryOnEintr([&] { return ::fstat(fd, &info); }) != 0) return "is not open";
  if (::isatty(fd) != 0) return {};
  if (S_ISSOCK(info.st_mode)) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return {};
    return "is a socket with no peer";
  }
  if (S_ISFIFO(info.st_mode)) return "is a pipe";
  if (S_ISREG(info.st_mode)) return "is a file";
  if (S_ISDIR(info.st_mode)) return "is a directory";
  return "is a device that is no terminal";
}

}  // namespace dovian::platform::posix
