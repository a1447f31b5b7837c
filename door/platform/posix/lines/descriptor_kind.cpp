/*
 * Tells what a descriptor leads to from what fstat reports, asking further only for terminals and
 * sockets, and compares two descriptors by device and inode. An fstat that fails makes a
 * descriptor a misfit and makes a comparison answer false.
 */
#include "door/platform/posix/lines/descriptor_kind.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {

std::string DescriptorMisfit(int fd) {
  struct stat info {};
  if (RetryOnEintr([&] { return sys::fstat(fd, &info); }) != 0) return "is not open";
  // Only a character device can be a terminal: no need to ask anything else.
  if (S_ISCHR(info.st_mode) && sys::isatty(fd) != 0) return {};
  if (S_ISSOCK(info.st_mode)) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // Only success matters here, the address is not used: a listening or not yet connected socket
    // has no peer and fails.
    if (sys::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return {};
    return "is a socket with no peer";
  }
  if (S_ISFIFO(info.st_mode)) return "is a pipe";
  if (S_ISREG(info.st_mode)) return "is a file";
  if (S_ISDIR(info.st_mode)) return "is a directory";
  return "is a device that is no terminal";
}

namespace {

bool SameFile(const struct stat& first, int b) {
  struct stat second {};
  return RetryOnEintr([&] { return sys::fstat(b, &second); }) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

bool SameOpenFile(int a, int b) {
  // Equal numbers match without a system call, so even a closed descriptor matches itself.
  if (a == b) return true;
  struct stat first {};
  return RetryOnEintr([&] { return sys::fstat(a, &first); }) == 0 && SameFile(first, b);
}

bool IsConsoleFile(int fd) {
  constexpr int kStdin = 0;
  constexpr int kStdout = 1;
  if (fd == kStdin || fd == kStdout) return true;
  // `fd` is looked at once for both.
  struct stat info {};
  // Device and inode are compared, so a duplicate of standard input under number 5 counts too.
  return RetryOnEintr([&] { return sys::fstat(fd, &info); }) == 0 &&
         (SameFile(info, kStdin) || SameFile(info, kStdout));
}

}  // namespace dovian::platform::posix
