#include "tools/make-list/partial_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace make_list {
namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr int kNameTries = 100;

// The lock is flock(2)'s, not fcntl(2)'s: it belongs to the open file, so
// it lasts exactly as long as the writer's descriptor (a record lock goes
// as soon as the process closes any descriptor of the file), it is taken
// on a descriptor opened for reading alone (the partial file may have a
// read-only list's permissions, which a remover could not open for
// writing), and it is the lock the door takes on its log. The kernel drops
// it when its holder dies, so a file left by a killed run can be locked.
enum class Lock { kTaken, kBusy, kNone };

Lock TryLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::kTaken;
    if (errno == EINTR) continue;
    // Where the file system keeps no locks nobody can take one: the
    // writer goes on without, and no run removes its file.
    return errno == EWOULDBLOCK ? Lock::kBusy : Lock::kNone;
  }
}

// Whether `name` in `dir` is still the file open as `fd`.
bool StillNamed(int dir, const char* name, int fd) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "PID" or "PID-N": the ends of the names Create gives. A sysop's own
// ".FILES.LST.new-backup" is not taken for one.
bool IsPartialEnd(std::string_view end) {
  const std::size_t dash = end.find('-');
  if (dash == std::string_view::npos) return AllDigits(end);
  return AllDigits(end.substr(0, dash)) && AllDigits(end.substr(dash + 1));
}

std::string Prefix(const std::filesystem::path& list) {
  return "." + list.filename().string() + ".new-";
}

std::filesystem::path DirectoryOf(const std::filesystem::path& list) {
  const std::filesystem::path directory = list.parent_path();
  return directory.empty() ? std::filesystem::path(".") : directory;
}

std::string Failure(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

PartialFile::~PartialFile() {
  // Removed while the lock is still held, so that no other run takes the
  // name for a file left behind meanwhile.
  if (!path_.empty() && !renamed_) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

std::string PartialFile::Create(const std::filesystem::path& list) {
  const std::string stem = Prefix(list) + std::to_string(::getpid());
  const std::filesystem::path directory = list.parent_path();
  for (int i = 0; i < kNameTries; ++i) {
    std::filesystem::path name = directory / (stem + (i == 0 ? "" : "-" + std::to_string(i)));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Failure("cannot create a new file beside " + list.string(), errno);
    const Lock lock = TryLock(fd);
    // Between the create and the lock another run may have found the file
    // unlocked: it holds the lock now and removes the file, or has done
    // so. Either way the name is no longer this run's.
    if (lock == Lock::kBusy || (lock == Lock::kTaken && !StillNamed(AT_FDCWD, name.c_str(), fd))) {
      ::close(fd);
      continue;
    }
    // Moved, so that nothing can throw between the two and leave the file
    // open but unknown to the destructor.
    path_ = std::move(name);
    fd_ = fd;
    return {};
  }
  return Failure("cannot create a new file beside " + list.string(), EEXIST);
}

std::string PartialFile::RenameOver(const std::filesystem::path& list) {
  // A copy of the descriptor keeps the open file, and with it the lock,
  // past the close, whose failure (a file system that writes at the close)
  // must still keep the list as it was.
  const int keeper = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (keeper < 0) return Failure("cannot write " + path_.string(), errno);
  const int closed = ::close(fd_);
  fd_ = keeper;
  if (closed != 0) return Failure("cannot write " + path_.string(), errno);
  if (::rename(path_.c_str(), list.c_str()) != 0) {
    return Failure("cannot rename " + path_.string() + " to " + list.string(), errno);
  }
  renamed_ = true;
  ::close(fd_);
  fd_ = -1;
  return {};
}

void RemoveLeftPartialFiles(const std::filesystem::path& list) {
  const std::string prefix = Prefix(list);
  DIR* stream = ::opendir(DirectoryOf(list).c_str());
  if (stream == nullptr) return;
  const int dir = ::dirfd(stream);
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !IsPartialEnd(name.substr(prefix.size()))) continue;
    const int fd =
        ::openat(dir, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat facts {};
    // Removed under the lock, and only if the name still is the file
    // locked: a writer that came meanwhile has a file of its own.
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && TryLock(fd) == Lock::kTaken &&
        StillNamed(dir, entry->d_name, fd)) {
      ::unlinkat(dir, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(stream);
}

}  // namespace make_list
