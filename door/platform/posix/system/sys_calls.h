// The machine's calls under one name, sys::, that a test build can replace.
// The door's own build resolves each name to the C library's function at
// compile time (a using-declaration: the very same call, nothing between).
// A build with DOVIAN_SYSTEM_CALL_SEAM defined declares them instead as
// functions of its own, which the test program defines, so that a test can
// make any call fail with EINTR or EAGAIN or move fewer bytes than asked.
// Time (clock_gettime, time) and signal dispositions stay outside on
// purpose: the door's clock is faked from outside by interposing on the C
// library, which only the direct calls meet.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#if defined(DOVIAN_SYSTEM_CALL_SEAM)

// The names are the C library's, so that a call reads the same either way.
// NOLINTBEGIN(readability-identifier-naming)
namespace dovian::platform::posix::sys {

ssize_t read(int fd, void* into, std::size_t size);
ssize_t write(int fd, const void* bytes, std::size_t size);
ssize_t pread(int fd, void* into, std::size_t size, off_t offset);
ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset);
ssize_t recv(int fd, void* into, std::size_t size, int flags);
ssize_t send(int fd, const void* bytes, std::size_t size, int flags);
int poll(pollfd* fds, nfds_t count, int timeoutMillis);
int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
int fstat(int fd, struct stat* info);
int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
int fcntl(int fd, int command, int argument = 0);
int ioctl(int fd, unsigned long request, void* argument);
int flock(int fd, int operation);
int ftruncate(int fd, off_t size);
int fsync(int fd);
int rename(const char* from, const char* to);
int tcgetattr(int fd, termios* settings);
int tcsetattr(int fd, int when, const termios* settings);
int tcflush(int fd, int queue);
int isatty(int fd);
int shutdown(int fd, int how);
int pipe2(int* ends, int flags);
int getpeername(int fd, sockaddr* address, socklen_t* size);
int signalfd(int fd, const sigset_t* signals, int flags);

}  // namespace dovian::platform::posix::sys
// NOLINTEND(readability-identifier-naming)

#else

namespace dovian::platform::posix::sys {

using ::close;
using ::fcntl;
using ::flock;
using ::fstat;
using ::fsync;
using ::ftruncate;
using ::getpeername;
using ::ioctl;
using ::isatty;
using ::lstat;
using ::open;
using ::pipe2;
using ::poll;
using ::pread;
using ::pwrite;
using ::read;
using ::recv;
using ::rename;
using ::send;
using ::shutdown;
using ::signalfd;
using ::stat;
using ::tcflush;
using ::tcgetattr;
using ::tcsetattr;
using ::write;

}  // namespace dovian::platform::posix::sys

#endif
