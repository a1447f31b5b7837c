#include "door/platform/posix/system/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "door/platform/posix/system/dos_error.h"
#include "door/platform/posix/system/dos_path.h"
#include "door/platform/posix/system/lock_file.h"
#include "door/platform/posix/system/sys_calls.h"
#include "door/platform/posix/system/system_call.h"

namespace dovian::platform::posix {
namespace {

// Large enough that a sequential read of a 2 GB file list is a few tens of
// thousands of system calls, small enough to be nothing beside the program.
constexpr std::size_t kReadBufferSize = std::size_t{64} * 1024;
// A read of at least this much goes straight into the caller's buffer (the
// text layer asks for its whole file buffer, kFileBufferSize, at a time):
// passing it through the read buffer would only copy every byte once more.
constexpr std::size_t kDirectReadSize = std::size_t{16} * 1024;
static_assert(sizeof(off_t) >= 8, "a board's log grows past 4 GiB: build with 64-bit file offsets");

// The nodes of a multi-line board may share one log, and the board writes
// to it too. Each open for writing takes an exclusive lock until it is
// closed, so that its look at the end (a Ctrl-Z cut off) and its roll-back
// of a failed line cannot take away another writer's line. The lock is only
// waited for so long: a process hung with the file open must not hang the
// door too. Without it the door still appends (the file is opened for
// appending), it only cuts nothing.
class WriteLock {
 public:
  explicit WriteLock(LockWait wait) : wait_(std::move(wait)) {
    if (!wait_.now) wait_.now = [] { return std::chrono::steady_clock::now(); };
    if (!wait_.sleep) {
      wait_.sleep = [](std::chrono::microseconds t) { std::this_thread::sleep_for(t); };
    }
  }

  // Whether `fd` now holds the lock. A file system without locks answers
  // no at once.
  bool Take(int fd) {
    if (TryOnce(fd) != kBusy) return locked_;
    // A holder that kept the lock through one whole wait is taken to be
    // hung: every later line of the run would otherwise wait for it again.
    if (waitRanOut_) return false;
    const auto giveUp = wait_.now() + wait_.limit;
    while (wait_.now() < giveUp) {
      wait_.sleep(std::chrono::milliseconds(1));
      if (TryOnce(fd) != kBusy) return locked_;
    }
    waitRanOut_ = true;
    return false;
  }

 private:
  enum Attempt { kTaken, kBusy, kNoLocks };
  Attempt TryOnce(int fd) {
    locked_ = RetryOnEintr([&] { return sys::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
    if (locked_) return kTaken;
    return errno == EWOULDBLOCK ? kBusy : kNoLocks;
  }

  LockWait wait_;
  bool locked_ = false;
  bool waitRanOut_ = false;
};

// An open file. Positions are kept here and every transfer names its offset
// (pread/pwrite), so the read buffer can never disagree with the kernel's
// idea of where the file is. A file opened for appending writes with plain
// write(): the kernel puts each piece at the end as the file is then.
class PosixFile final : public File {
 public:
  // `sizeAtOpen`: the size the opening's own look found, after the lock.
  PosixFile(int fd, bool locked, bool append, std::optional<std::uint64_t> sizeAtOpen)
      : fd_(fd), locked_(locked), append_(append), sizeAtOpen_(sizeAtOpen) {}
  ~PosixFile() override {
    if (fd_ >= 0) sys::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::uint16_t Read(std::span<std::uint8_t> buffer, std::size_t& got) override {
    got = 0;
    if (fd_ < 0) return kFileNotOpen;
    sizeAtOpen_.reset();
    while (got < buffer.size()) {
      const std::span<std::uint8_t> rest = buffer.subspan(got);
      if (position_ >= cachedStart_ && position_ < cachedStart_ + cached_.size()) {
        const std::size_t offset = static_cast<std::size_t>(position_ - cachedStart_);
        const std::size_t count = std::min(rest.size(), cached_.size() - offset);
        std::memcpy(rest.data(), cached_.data() + offset, count);
        got += count;
        position_ += count;
        continue;
      }
      if (rest.size() >= kDirectReadSize) {
        std::size_t count = 0;
        const std::uint16_t result = ReadAt(rest, count);
        got += count;
        position_ += count;
        if (result != kNoError || count == 0) return result;
        continue;
      }
      cached_.resize(kReadBufferSize);
      std::size_t count = 0;
      const std::uint16_t result = ReadAt(cached_, count);
      cached_.resize(count);
      cachedStart_ = position_;
      if (result != kNoError || count == 0) return result;
    }
    return kNoError;
  }

  std::uint16_t Write(std::span<const std::uint8_t> bytes, std::size_t& written) override {
    written = 0;
    if (fd_ < 0) return kFileNotOpen;
    Forget();
    while (written < bytes.size()) {
      const std::span<const std::uint8_t> rest = bytes.subspan(written);
      const ssize_t n = RetryOnEintr([&] {
        return append_ ? sys::write(fd_, rest.data(), rest.size())
                       : sys::pwrite(fd_, rest.data(), rest.size(), static_cast<off_t>(position_));
      });
      // A file-size limit refuses the write with EFBIG (SIGXFSZ is
      // ignored): a write failure, as a full disk is.
      if (n < 0) return DosErrorFromErrno(errno, FileOperation::kWrite);
      if (n == 0) return kDiskWriteError;
      written += static_cast<std::size_t>(n);
      position_ += static_cast<std::uint64_t>(n);
    }
    return kNoError;
  }

  std::uint16_t Seek(std::uint64_t offset) override {
    if (fd_ < 0) return kFileNotOpen;
    position_ = offset;
    return kNoError;
  }

  std::uint16_t Size(std::uint64_t& size) override {
    size = 0;
    if (fd_ < 0) return kFileNotOpen;
    // Asked before anything else was done with the file (the look at the
    // end of a log just opened, a record's size before it is read): the
    // opening looked a moment ago, under the lock if it took one.
    if (sizeAtOpen_) {
      size = *sizeAtOpen_;
      sizeAtOpen_.reset();
      return kNoError;
    }
    struct stat info {};
    if (RetryOnEintr([&] { return sys::fstat(fd_, &info); }) != 0) {
      return DosErrorFromErrno(errno, FileOperation::kQuery);
    }
    // A device's st_size says nothing of an end that reads or appends
    // would meet (a disk's partition, a terminal).
    if (S_ISREG(info.st_mode)) size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    return kNoError;
  }

  std::uint16_t Truncate() override {
    if (fd_ < 0) return kFileNotOpen;
    Forget();
    if (RetryOnEintr([&] { return sys::ftruncate(fd_, static_cast<off_t>(position_)); }) != 0) {
      return DosErrorFromErrno(errno, FileOperation::kWrite);
    }
    return kNoError;
  }

  std::uint16_t Flush() override {
    if (fd_ < 0) return kFileNotOpen;
    if (RetryOnEintr([&] { return sys::fsync(fd_); }) != 0) {
      return DosErrorFromErrno(errno, FileOperation::kWrite);
    }
    return kNoError;
  }

  std::uint16_t Close() override {
    if (fd_ < 0) return kFileNotOpen;
    const int fd = fd_;
    fd_ = -1;
    // Not retried: the descriptor is gone even when close reports EINTR.
    if (sys::close(fd) != 0 && errno != EINTR) {
      return DosErrorFromErrno(errno, FileOperation::kWrite);
    }
    return kNoError;
  }

  bool Locked() const override { return fd_ >= 0 && locked_; }

 private:
  std::uint16_t ReadAt(std::span<std::uint8_t> into, std::size_t& count) {
    const ssize_t n = RetryOnEintr(
        [&] { return sys::pread(fd_, into.data(), into.size(), static_cast<off_t>(position_)); });
    if (n < 0) return DosErrorFromErrno(errno, FileOperation::kRead);
    count = static_cast<std::size_t>(n);
    return kNoError;
  }

  // Drops the read buffer and the opening's size: a write or a cut may
  // have changed what they hold.
  void Forget() {
    cached_.clear();
    sizeAtOpen_.reset();
  }

  int fd_;
  bool locked_;
  bool append_;
  std::optional<std::uint64_t> sizeAtOpen_;
  std::uint64_t position_ = 0;
  std::uint64_t cachedStart_ = 0;
  std::vector<std::uint8_t> cached_;
};

// What an opening wants of the file it finds.
enum class Accept {
  kRegular,     // only a regular file: the board's files that are read
  kAnyButPipe,  // a device too (/dev/null as the log), no FIFO or socket
};

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(LockWait wait) : lock_(std::move(wait)) {}

  std::uint16_t OpenRead(const std::string& name, std::unique_ptr<File>& file) override {
    return Open(name, O_RDONLY, Accept::kRegular, file);
  }
  std::uint16_t OpenWrite(const std::string& name, std::unique_ptr<File>& file) override {
    return Open(name, O_RDWR, Accept::kAnyButPipe, file);
  }
  std::uint16_t OpenAppend(const std::string& name, std::unique_ptr<File>& file) override {
    return Open(name, O_RDWR | O_APPEND, Accept::kAnyButPipe, file);
  }
  std::uint16_t Create(const std::string& name, std::unique_ptr<File>& file) override {
    return Open(name, O_RDWR | O_CREAT | O_TRUNC, Accept::kAnyButPipe, file);
  }
  std::uint16_t CreateNew(const std::string& name, std::unique_ptr<File>& file) override {
    // Nodes of one board may find their shared log missing at the same
    // moment: only one of them makes it, the others append to it.
    constexpr int kFlags = O_RDWR | O_APPEND | O_CREAT;
    std::uint16_t result = Open(name, kFlags | O_EXCL, Accept::kAnyButPipe, file);
    if (result == kNoError || !LinkToMissingFile(name)) {
      return result == kNoError || !Exists(name) ? result : std::uint16_t{kFileExists};
    }
    // Log rotation may have removed the file a symbolic link names. The
    // exclusive create does not follow the link; this one does and makes
    // the file, and truncates nothing should another door make it first.
    return Open(name, kFlags, Accept::kAnyButPipe, file);
  }
  std::uint16_t LockExclusive(const std::string& name, std::chrono::milliseconds limit,
                              std::unique_ptr<FileLock>& lock) override {
    missing_.reset();
    return LockFileExclusive(ResolveDosName(name).path, limit, lock);
  }
  std::uint16_t Rename(const std::string& from, const std::string& to) override {
    missing_.reset();
    const ResolvedName source = ResolveDosName(from);
    const ResolvedName target = ResolveDosName(to);
    if (RetryOnEintr([&] { return sys::rename(source.path.c_str(), target.path.c_str()); }) != 0) {
      return DosErrorFromErrno(errno, FileOperation::kOpen, source.directoryFound);
    }
    return kNoError;
  }

 private:
  static bool Exists(const std::string& name) {
    struct stat info {};
    return sys::stat(ResolveDosName(name).path.c_str(), &info) == 0;
  }
  static bool LinkToMissingFile(const std::string& name) {
    const std::string path = ResolveDosName(name).path;
    struct stat info {};
    return sys::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
           sys::stat(path.c_str(), &info) != 0 && errno == ENOENT;
  }
  // The open never waits: a FIFO would block it until a writer came, and a
  // device may too. What it found decides whether it is kept.
  std::uint16_t Open(const std::string& name, int flags, Accept accept,
                     std::unique_ptr<File>& file) {
    file.reset();
    ResolvedName resolved;
    const int fd = OpenByName(name, flags, resolved);
    if (fd < 0) return DosErrorFromErrno(errno, FileOperation::kOpen, resolved.directoryFound);
    // The writers' lock comes before the look at the file, so that the
    // size seen there is the one a writer holding the lock finds.
    const bool locked = (flags & O_ACCMODE) != O_RDONLY && lock_.Take(fd);
    struct stat info {};
    if (RetryOnEintr([&] { return sys::fstat(fd, &info); }) != 0 || !Acceptable(info, accept)) {
      sys::close(fd);
      // A directory opens for reading on this machine; on DOS it is no
      // file. Nor is a FIFO, a device or a socket, which a read would wait
      // on for ever or never see the end of.
      return DosErrorFromErrno(EACCES, FileOperation::kOpen);
    }
    // Reads and writes of a regular file never wait, with the flag or
    // without it: only a device's descriptor needs it cleared.
    if (!S_ISREG(info.st_mode)) {
      RetryOnEintr([&] { return sys::fcntl(fd, F_SETFL, sys::fcntl(fd, F_GETFL) & ~O_NONBLOCK); });
    }
    // A device's st_size says nothing of an end that reads or appends
    // would meet (a disk's partition, a terminal).
    const std::uint64_t size =
        S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)) : 0;
    // Without the lock another writer may add to the file at any moment:
    // its size is asked again when it is wanted.
    const bool sizeHolds = (flags & O_ACCMODE) == O_RDONLY || locked;
    file = std::make_unique<PosixFile>(fd, locked, (flags & O_APPEND) != 0,
                                       sizeHolds ? std::optional(size) : std::nullopt);
    return kNoError;
  }

  // Opens `name` as `flags` ask; -1 with errno set when it cannot be.
  // `resolved` says where the name led. A name that exists as written is
  // opened at once, with no look-up; the look-up in any case comes only
  // when that fails. A creating open looks up first: it must not make a
  // second file beside one whose name differs only in case. A creating
  // open right after an opening that found no file under any case uses
  // what that look-up found (the log: not found for appending, then made).
  int OpenByName(const std::string& name, int flags, ResolvedName& resolved) {
    std::optional<Missing> missing = std::exchange(missing_, std::nullopt);
    const auto openPath = [flags](const std::string& path) {
      return RetryOnEintr(
          [&] { return sys::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666); });
    };
    if ((flags & O_CREAT) != 0) {
      resolved =
          missing && missing->name == name ? std::move(missing->resolved) : ResolveDosName(name);
      return openPath(resolved.path);
    }
    const std::string mapped = MapDosName(name);
    const int fd = openPath(mapped);
    if (fd >= 0) return fd;
    const int error = errno;
    const bool notThere = error == ENOENT || error == ENOTDIR;
    resolved = ResolveDosName(name, notThere ? AsWritten::kMissing : AsWritten::kUnknown);
    if (resolved.path != mapped) return openPath(resolved.path);
    // No other name: what the open said of the name as written stands.
    if (notThere) missing_ = Missing{name, resolved};
    errno = error;
    return -1;
  }
  static bool Acceptable(const struct stat& info, Accept accept) {
    if (S_ISREG(info.st_mode)) return true;
    return accept == Accept::kAnyButPipe && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
  }

  // A name that an opening found under no case, kept for the next call only.
  struct Missing {
    std::string name;
    ResolvedName resolved;
  };

  WriteLock lock_;
  std::optional<Missing> missing_;
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem(LockWait wait) {
  // A log that reaches the file-size limit (ulimit -f) must fail the way a
  // full disk does, its line taken back, not kill the door mid-line.
  ::signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<PosixFileSystem>(std::move(wait));
}

}  // namespace dovian::platform::posix
