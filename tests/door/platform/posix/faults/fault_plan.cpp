/*
 * Puts scripted faults between the sys:: functions and the C library. A function asks Meet for its
 * step, and Meet asks the plan in force, if there is one. An error in the step becomes errno and
 * -1 in place of the real call; otherwise the call is made. Transfers go through Moving, which can
 * also cut their count, and the other calls go through Through, except close, which has its own
 * order. planLock guards the current plan and its scripts, and is released before the real call,
 * so a call that blocks does not hold up other threads.
 */
#include "tests/door/platform/posix/faults/fault_plan.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "door/platform/posix/system/sys_calls.h"

namespace dovian::platform::posix::faults {
namespace {

// The plan in force, for the calls below. Test code only: the product has
// its calls straight from the C library.
std::mutex planLock;
// Not owned: the plan's constructor sets it and its destructor clears it, and it is read and
// written only under planLock.
FaultPlan* current = nullptr;

// What a call meets: the plan's step, or none without a plan.
Step Meet(Call call, std::size_t size, bool file = false) {
  // Held until Take has returned, so that the plan cannot end, nor two threads take the same step,
  // in between.
  const std::lock_guard<std::mutex> hold(planLock);
  return current != nullptr ? current->Take(call, size, file) : kPass;
}

// Asks the C library directly, so the question uses up no step planned for kFstat. If fstat fails
// the answer is false, and the transfer meets the plan like one on a line.
bool IsRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Makes `real` unless the call meets an error.
template <typename Real>
auto Through(Call call, Real real) -> decltype(real()) {
  // The size is 0 because these calls have no count to cut: a Short step lets them through and is
  // not counted as met.
  const Step step = Meet(call, 0);
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  return real();
}

// Makes `real` with the count the call on `fd` meets, unless it meets an
// error.
template <typename Real>
ssize_t Moving(Call call, int fd, std::size_t size, Real real) {
  const Step step = Meet(call, size, IsRegularFile(fd));
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  // A request for 100 bytes that meets Short(1) is made with 1; kPass has the largest possible
  // count, so the request keeps its size. Short(0) would make a read return 0, which looks like
  // the end of the data.
  return real(std::min(size, step.most));
}

}  // namespace

// One script for each kind of call from the start, so that Of can index without a check.
FaultPlan::FaultPlan() : scripts_(kCallKinds) {
  const std::lock_guard<std::mutex> hold(planLock);
  // Two plans at once would each miss the other's calls.
  if (current != nullptr) std::abort();
  current = this;
}

FaultPlan::~FaultPlan() {
  // Waits for a Take under way in another thread, so the scripts are not destroyed beneath it.
  const std::lock_guard<std::mutex> hold(planLock);
  current = nullptr;
}

FaultPlan& FaultPlan::Next(Call call, std::vector<Step> steps) {
  const std::lock_guard<std::mutex> hold(planLock);
  Script& script = Of(call);
  // Adds to what is queued, so several calls to Next follow one another. Steps already met stay in
  // the vector; `taken` counts past them.
  script.next.insert(script.next.end(), steps.begin(), steps.end());
  return *this;
}

FaultPlan& FaultPlan::Always(Call call, std::vector<Step> steps) {
  const std::lock_guard<std::mutex> hold(planLock);
  // Replaces the earlier round instead of adding to it, and starts again at its first step. An
  // empty list ends the repetition.
  Of(call).always = std::move(steps);
  Of(call).round = 0;
  return *this;
}

int FaultPlan::Met(Call call) const {
  const std::lock_guard<std::mutex> hold(planLock);
  return Of(call).met;
}

FaultPlan& FaultPlan::SpareFiles() {
  const std::lock_guard<std::mutex> hold(planLock);
  spareFiles_ = true;
  return *this;
}

// Takes no lock itself: Meet already holds planLock, which is not recursive, so locking here would
// deadlock.
Step FaultPlan::Take(Call call, std::size_t size, bool file) {
  // Returns before the script is touched, so a spared file uses up no step and does not add to the
  // count.
  if (file && spareFiles_) return kPass;
  Script& script = Of(call);
  Step step = kPass;
  // With Next holding EINTR and Always holding EAGAIN and kPass, successive calls get EINTR,
  // EAGAIN, pass, EAGAIN. Steps added by Next in the middle of a round come first, and the round
  // then resumes where it stopped.
  if (script.taken < script.next.size()) {
    step = script.next[script.taken++];
  } else if (!script.always.empty()) {
    step = script.always[script.round++ % script.always.size()];
  }
  // A cut counts only if it bites: Short(1) is a fault for a request of 4096 bytes but not for one
  // of 1.
  if (step.error != 0 || step.most < size) ++script.met;
  return step;
}

std::string CallName(Call call) {
  // In the order of Call, whose value is the index; a new kind needs its name at the same place.
  static constexpr const char* kNames[kCallKinds] = {
      "read",   "write",     "pread", "pwrite",      "recv",      "send",      "poll",
      "open",   "close",     "fstat", "stat",        "lstat",     "fcntl",     "ioctl",
      "flock",  "ftruncate", "fsync", "rename",      "tcgetattr", "tcsetattr", "tcflush",
      "isatty", "shutdown",  "pipe2", "getpeername", "signalfd"};
  return kNames[static_cast<std::size_t>(call)];
}

}  // namespace dovian::platform::posix::faults

// The calls of the real machine's second build.
namespace dovian::platform::posix::sys {

using faults::Call;
using faults::Step;

// The :: before the inner call matters here and in the functions below: without it the name would
// find this namespace's own function, which would call itself.
ssize_t read(int fd, void* into, std::size_t size) {
  return faults::Moving(Call::kRead, fd, size, [&](std::size_t n) { return ::read(fd, into, n); });
}
ssize_t write(int fd, const void* bytes, std::size_t size) {
  return faults::Moving(Call::kWrite, fd, size,
                        [&](std::size_t n) { return ::write(fd, bytes, n); });
}
ssize_t pread(int fd, void* into, std::size_t size, off_t offset) {
  return faults::Moving(Call::kPread, fd, size,
                        [&](std::size_t n) { return ::pread(fd, into, n, offset); });
}
ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) {
  return faults::Moving(Call::kPwrite, fd, size,
                        [&](std::size_t n) { return ::pwrite(fd, bytes, n, offset); });
}
ssize_t recv(int fd, void* into, std::size_t size, int flags) {
  return faults::Moving(Call::kRecv, fd, size,
                        [&](std::size_t n) { return ::recv(fd, into, n, flags); });
}
ssize_t send(int fd, const void* bytes, std::size_t size, int flags) {
  return faults::Moving(Call::kSend, fd, size,
                        [&](std::size_t n) { return ::send(fd, bytes, n, flags); });
}
// A planned error comes back at once, without spending the timeout or filling in the entries'
// results.
int poll(pollfd* fds, nfds_t count, int timeoutMillis) {
  return faults::Through(Call::kPoll, [&] { return ::poll(fds, count, timeoutMillis); });
}
int open(const char* path, int flags, mode_t mode) {
  return faults::Through(Call::kOpen, [&] { return ::open(path, flags, mode); });
}
int close(int fd) {
  // A close that reports a fault has still closed the descriptor, as on
  // Linux: the plan's error comes after the real close.
  const Step step = faults::Meet(Call::kClose, 0);
  const int result = ::close(fd);
  if (step.error == 0) return result;
  // Set after the real close, which could otherwise overwrite it. The real result is dropped in
  // this case.
  errno = step.error;
  return -1;
}
int fstat(int fd, struct stat* info) {
  return faults::Through(Call::kFstat, [&] { return ::fstat(fd, info); });
}
int stat(const char* path, struct stat* info) {
  return faults::Through(Call::kStat, [&] { return ::stat(path, info); });
}
int lstat(const char* path, struct stat* info) {
  return faults::Through(Call::kLstat, [&] { return ::lstat(path, info); });
}
int fcntl(int fd, int command, int argument) {
  return faults::Through(Call::kFcntl, [&] { return ::fcntl(fd, command, argument); });
}
int ioctl(int fd, unsigned long request, void* argument) {
  return faults::Through(Call::kIoctl, [&] { return ::ioctl(fd, request, argument); });
}
int flock(int fd, int operation) {
  return faults::Through(Call::kFlock, [&] { return ::flock(fd, operation); });
}
int ftruncate(int fd, off_t size) {
  return faults::Through(Call::kFtruncate, [&] { return ::ftruncate(fd, size); });
}
int fsync(int fd) {
  return faults::Through(Call::kFsync, [&] { return ::fsync(fd); });
}
int rename(const char* from, const char* to) {
  return faults::Through(Call::kRename, [&] { return ::rename(from, to); });
}
int tcgetattr(int fd, termios* settings) {
  return faults::Through(Call::kTcgetattr, [&] { return ::tcgetattr(fd, settings); });
}
int tcsetattr(int fd, int when, const termios* settings) {
  return faults::Through(Call::kTcsetattr, [&] { return ::tcsetattr(fd, when, settings); });
}
int tcflush(int fd, int queue) {
  return faults::Through(Call::kTcflush, [&] { return ::tcflush(fd, queue); });
}
int isatty(int fd) {
  // isatty answers 0, not -1, with its errno.
  const int answer = faults::Through(Call::kIsatty, [&] { return ::isatty(fd); });
  // Turns the -1 of a planned error into 0 and leaves errno as the plan set it.
  return answer < 0 ? 0 : answer;
}
int shutdown(int fd, int how) {
  return faults::Through(Call::kShutdown, [&] { return ::shutdown(fd, how); });
}
// After a planned error no pipe exists and `ends` is untouched, so there is nothing to close.
int pipe2(int* ends, int flags) {
  return faults::Through(Call::kPipe2, [&] { return ::pipe2(ends, flags); });
}
int getpeername(int fd, sockaddr* address, socklen_t* size) {
  return faults::Through(Call::kGetpeername, [&] { return ::getpeername(fd, address, size); });
}
int signalfd(int fd, const sigset_t* signals, int flags) {
  return faults::Through(Call::kSignalfd, [&] { return ::signalfd(fd, signals, flags); });
}

}  // namespace dovian::platform::posix::sys
