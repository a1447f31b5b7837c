#include "tools/make-list/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/make-list/file_kind.h"

namespace make_list {
namespace {

constexpr std::size_t kChunk = std::size_t{64} * 1024;

std::string TooLarge(std::uint64_t limit) {
  return "larger than " + std::to_string(limit) + " bytes";
}

// Closes `fd` when it goes, on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadTextFile(int dir, const char* name, std::uint64_t limit, std::string& bytes) {
  bytes.clear();
  // Without O_NONBLOCK the open of a FIFO waits for a writer, from cron
  // one more hung process every run; a device may wait for its line.
  const Descriptor file(::openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    const int why = errno;
    // A socket cannot be opened at all; its kind says more than ENXIO.
    struct stat facts {};
    if (why == ENXIO && ::fstatat(dir, name, &facts, 0) == 0 && S_ISSOCK(facts.st_mode)) {
      return std::string(NotARegularFile(facts.st_mode));
    }
    return std::strerror(why);
  }
  struct stat facts {};
  if (::fstat(file.get(), &facts) != 0) return std::strerror(errno);
  if (!S_ISREG(facts.st_mode)) return std::string(NotARegularFile(facts.st_mode));
  if (static_cast<std::uint64_t>(facts.st_size) > limit) return TooLarge(limit);
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);

  // The size is only what it was: a file still being written, or one of
  // /proc that says 0, may hold more, so the limit holds for what is read.
  bytes.reserve(static_cast<std::size_t>(facts.st_size));
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int why = errno;
      bytes.clear();
      return std::strerror(why);
    }
    if (got == 0) return {};
    if (bytes.size() + static_cast<std::uint64_t>(got) > limit) {
      bytes.clear();
      return TooLarge(limit);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace make_list
