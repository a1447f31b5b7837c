#include "door/platform/posix/system/lock_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "door/platform/posix/system/dos_error.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {
namespace {

// Holds the lock through its descriptor: closing it lets the lock go.
class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { sys::close(fd_); }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  int fd_;
};

// What the door and its helper share while the lock is waited for. It lives
// as long as either of them needs it; the last one closes what is left.
class LockWaiter {
 public:
  enum class Outcome { kWaiting, kTaken, kFailed };

  explicit LockWaiter(int fd) : fd_(fd) {
    if (sys::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  }
  ~LockWaiter() {
    if (fd_ >= 0) sys::close(fd_);
    for (const int end : wake_) {
      if (end >= 0) sys::close(end);
    }
  }
  LockWaiter(const LockWaiter&) = delete;
  LockWaiter& operator=(const LockWaiter&) = delete;

  bool Ready() const { return wake_[0] >= 0; }
  int WakeFd() const { return wake_[0]; }

  // The helper's side: blocks until the lock is had, then says so, or lets
  // it go again when the door no longer waits.
  void Block() {
    const int result = RetryOnEintr([&] { return sys::flock(fd_, LOCK_EX); });
    const std::lock_guard guard(mutex_);
    if (abandoned_) return;  // the destructor closes the descriptor
    outcome_ = result == 0 ? Outcome::kTaken : Outcome::kFailed;
    const char byte = 1;
    RetryOnEintr([&] { return sys::write(wake_[1], &byte, 1); });
  }

  // The door's side, once its wait has ended: what came of it. On kTaken the
  // descriptor is the caller's; otherwise the helper is told to give up.
  Outcome Finish(int& fd) {
    const std::lock_guard guard(mutex_);
    if (outcome_ == Outcome::kTaken) fd = std::exchange(fd_, -1);
    if (outcome_ == Outcome::kWaiting) abandoned_ = true;
    return outcome_;
  }

 private:
  std::mutex mutex_;
  int fd_;
  int wake_[2];
  Outcome outcome_ = Outcome::kWaiting;
  bool abandoned_ = false;
};

using Clock = std::chrono::steady_clock;

// Sleeps until the helper writes or `deadline` passes.
void SleepUntilWoken(int wakeFd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd wake{wakeFd, POLLIN, 0};
    const int ready = sys::poll(&wake, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) return;
  }
}

// The helper thread: owns its reference to the waiter until it is done.
void* RunHelper(void* handed) {
  const std::unique_ptr<std::shared_ptr<LockWaiter>> waiter(
      static_cast<std::shared_ptr<LockWaiter>*>(handed));
  (*waiter)->Block();
  return nullptr;
}

}  // namespace

std::uint16_t LockFileExclusive(const std::string& path, std::chrono::milliseconds limit,
                                std::unique_ptr<FileLock>& lock) {
  lock.reset();
  // Read-only is enough for flock, so a lock file the sysop made read-only
  // still locks.
  const int fd = RetryOnEintr(
      [&] { return sys::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666); });
  // With O_CREAT a missing file is made: ENOENT means a missing directory.
  if (fd < 0) return DosErrorFromErrno(errno, FileOperation::kOpen, /*directoryFound=*/false);
  if (RetryOnEintr([&] { return sys::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
    lock = std::make_unique<PosixFileLock>(fd);
    return kNoError;
  }
  if (errno != EWOULDBLOCK) {
    sys::close(fd);
    return kLockViolation;
  }

  const auto deadline = Clock::now() + limit;
  auto waiter = std::make_shared<LockWaiter>(fd);
  if (!waiter->Ready()) return kTooManyOpenFiles;
  // Detached: a helper still blocked when the door ends goes with the
  // process, and nothing of the door waits for it.
  auto* handed = new std::shared_ptr<LockWaiter>(waiter);
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t helper{};
  const int started = ::pthread_create(&helper, &attributes, &RunHelper, handed);
  ::pthread_attr_destroy(&attributes);
  if (started != 0) {
    delete handed;
    return kLockViolation;
  }
  SleepUntilWoken(waiter->WakeFd(), deadline);
  int taken = -1;
  switch (waiter->Finish(taken)) {
    case LockWaiter::Outcome::kTaken:
      lock = std::make_unique<PosixFileLock>(taken);
      return kNoError;
    case LockWaiter::Outcome::kFailed:
    case LockWaiter::Outcome::kWaiting:
      break;
  }
  return kLockViolation;
}

}  // namespace dovian::platform::posix
