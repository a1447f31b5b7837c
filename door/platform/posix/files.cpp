#include "door/platform/posix/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "door/platform/posix/dos_error.h"
#include "door/platform/posix/dos_path.h"
#include "door/platform/posix/system_call.h"

namespace dovian::platform::posix {
namespace {

// Large enough that a sequential read of a 2 GB file list is a few tens of
// thousands of system calls, small enough to be nothing beside the program.
constexpr std::size_t kReadBufferSize = std::size_t{64} * 1024;
// A read of at least this much goes straight into the caller's buffer (the
// text layer asks for its whole 32 KiB file buffer at a time): passing it
// through the read buffer would only copy every byte once more.
constexpr std::size_t kDirectReadSize = std::size_t{16} * 1024;
// How long an opening for writing waits for another process's lock on the
// file. A door's own append holds it for well under a millisecond, but on a
// loaded machine the holder may not run for seconds; a hung holder costs a
// door this long once per log line.
constexpr auto kLockWait = std::chrono::seconds(10);

// A file opened for writing is the activity log being appended to: opened,
// its end looked at (a Ctrl-Z cut off), a line written, closed. The nodes
// of a multi-line board may share one log, and two doors doing this at the
// same moment would write their lines at the same end, one over the other.
// An exclusive lock from opening to closing makes each append whole among
// doors. It is only waited for so long: a lock that does not come (a
// process hung with the file open) must not hang the door too, and a file
// system without locks goes on without.
void LockForWriting(int fd) {
  const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
  while (std::chrono::steady_clock::now() < giveUp) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    ::usleep(1000);
  }
}

// An open file. Positions are kept here and every transfer names its offset
// (pread/pwrite), so the read buffer can never disagree with the kernel's
// idea of where the file is.
class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::uint16_t Read(std::span<std::uint8_t> buffer, std::size_t& got) override {
    got = 0;
    if (fd_ < 0) return kFileNotOpen;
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

  std::uint16_t Write(std::span<const std::uint8_t> bytes) override {
    if (fd_ < 0) return kFileNotOpen;
    Forget();
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = RetryOnEintr([&] {
        return ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(position_));
      });
      if (n < 0) return DosErrorFromErrno(errno, FileOperation::kWrite);
      if (n == 0) return kDiskWriteError;
      done += static_cast<std::size_t>(n);
      position_ += static_cast<std::uint64_t>(n);
    }
    return kNoError;
  }

  std::uint16_t Seek(std::uint32_t offset) override {
    if (fd_ < 0) return kFileNotOpen;
    position_ = offset;
    return kNoError;
  }

  std::uint16_t Size(std::uint32_t& size) override {
    size = 0;
    if (fd_ < 0) return kFileNotOpen;
    struct stat info {};
    if (RetryOnEintr([&] { return ::fstat(fd_, &info); }) != 0) {
      return DosErrorFromErrno(errno, FileOperation::kQuery);
    }
    // DOS sizes are 32 bits; a larger file shows its first 4 GB.
    const auto bytes = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
    return kNoError;
  }

  std::uint16_t Truncate() override {
    if (fd_ < 0) return kFileNotOpen;
    Forget();
    if (RetryOnEintr([&] { return ::ftruncate(fd_, static_cast<off_t>(position_)); }) != 0) {
      return DosErrorFromErrno(errno, FileOperation::kWrite);
    }
    return kNoError;
  }

  std::uint16_t Close() override {
    if (fd_ < 0) return kFileNotOpen;
    const int fd = fd_;
    fd_ = -1;
    // Not retried: the descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) {
      return DosErrorFromErrno(errno, FileOperation::kWrite);
    }
    return kNoError;
  }

 private:
  std::uint16_t ReadAt(std::span<std::uint8_t> into, std::size_t& count) {
    const ssize_t n = RetryOnEintr(
        [&] { return ::pread(fd_, into.data(), into.size(), static_cast<off_t>(position_)); });
    if (n < 0) return DosErrorFromErrno(errno, FileOperation::kRead);
    count = static_cast<std::size_t>(n);
    return kNoError;
  }

  // Drops the read buffer: a write or a cut may have changed what it holds.
  void Forget() { cached_.clear(); }

  int fd_;
  std::uint64_t position_ = 0;
  std::uint64_t cachedStart_ = 0;
  std::vector<std::uint8_t> cached_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::uint16_t OpenRead(const std::string& name, std::unique_ptr<File>& file) override {
    return Open(name, O_RDONLY, file);
  }
  std::uint16_t OpenWrite(const std::string& name, std::unique_ptr<File>& file) override {
    return Open(name, O_RDWR, file);
  }
  std::uint16_t Create(const std::string& name, std::unique_ptr<File>& file) override {
    return Open(name, O_RDWR | O_CREAT | O_TRUNC, file);
  }
  std::uint16_t CreateNew(const std::string& name, std::unique_ptr<File>& file) override {
    // Nodes of one board may find their shared log missing at the same
    // moment: only one of them makes it, the others append to it.
    const std::uint16_t result = Open(name, O_RDWR | O_CREAT | O_EXCL, file);
    return result == kNoError || !Exists(name) ? result : std::uint16_t{kFileExists};
  }

 private:
  static bool Exists(const std::string& name) {
    struct stat info {};
    return ::stat(ResolveDosName(name).path.c_str(), &info) == 0;
  }
  static std::uint16_t Open(const std::string& name, int flags, std::unique_ptr<File>& file) {
    file.reset();
    const ResolvedName resolved = ResolveDosName(name);
    const int fd =
        RetryOnEintr([&] { return ::open(resolved.path.c_str(), flags | O_CLOEXEC, 0666); });
    if (fd < 0) return DosErrorFromErrno(errno, FileOperation::kOpen, resolved.directoryFound);
    // A directory opens for reading on this machine; on DOS it is no file.
    struct stat info {};
    if (RetryOnEintr([&] { return ::fstat(fd, &info); }) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return DosErrorFromErrno(EISDIR, FileOperation::kOpen);
    }
    if ((flags & O_ACCMODE) != O_RDONLY) LockForWriting(fd);
    file = std::make_unique<PosixFile>(fd);
    return kNoError;
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakePosixFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace dovian::platform::posix
