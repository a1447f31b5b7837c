// The simulated file system: files held in memory under DOS-like names, with
// failures a test can inject into any call.
//
// Names are the board's: case does not matter, '\' and '/' are the same, an
// optional drive letter ("C:") comes first, and a name without a leading
// '\' is taken from the current directory. "." and ".." are understood.
// Directories exist only when made (AddDirectory, or by putting a file in
// them); the root of every drive and the current directory always exist.
// Opening a file in a missing directory answers 3, a missing file 2, a
// directory 5.
//
// Files written by the program are visible to the test byte for byte at
// once; nothing is buffered. Open files must not outlive the file system.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/files.h"
#include "tests/sim/sim_clock.h"

namespace sim {

// The calls of the file system and its files, for faults and the call log.
enum class FileOp : std::uint8_t {
  kOpenRead,
  kOpenWrite,  // an existing file, for writing at its start or for appending
  kCreate,
  kCreateNew,  // made only when it does not exist yet
  kRead,
  kWrite,
  kSeek,
  kSize,
  kTruncate,
  kFlush,
  kClose,
  kLock,    // LockExclusive, counted on the lock file's name
  kRename,  // counted on the name renamed over
};

// One call as the file system saw it: the file's canonical name and the answer.
struct FileCall {
  FileOp op;
  std::string name;
  std::uint16_t result;
};

class SimFileSystem final : public dovian::platform::FileSystem {
 public:
  // `clock`: the virtual clock a lock wait passes time on; without one a
  // lock held elsewhere answers kLockViolation at once.
  explicit SimFileSystem(SimClock* clock = nullptr);
  ~SimFileSystem() override;

  std::uint16_t OpenRead(const std::string& name,
                         std::unique_ptr<dovian::platform::File>& file) override;
  std::uint16_t OpenWrite(const std::string& name,
                          std::unique_ptr<dovian::platform::File>& file) override;
  std::uint16_t OpenAppend(const std::string& name,
                           std::unique_ptr<dovian::platform::File>& file) override;
  std::uint16_t Create(const std::string& name,
                       std::unique_ptr<dovian::platform::File>& file) override;
  // kFileExists when the file is there; otherwise as Create, open for
  // appending.
  std::uint16_t CreateNew(const std::string& name,
                          std::unique_ptr<dovian::platform::File>& file) override;
  // Makes the lock file when it is missing (its directory must exist).
  // Held by another program (HoldLockFile) or by this one already, the
  // lock is waited for on the virtual clock: up to `limit`, then
  // kLockViolation.
  std::uint16_t LockExclusive(const std::string& name, std::chrono::milliseconds limit,
                              std::unique_ptr<dovian::platform::FileLock>& lock) override;
  // kFileNotFound when `from` is missing, kAccessDenied when `to` is
  // read-only or a directory.
  std::uint16_t Rename(const std::string& from, const std::string& to) override;

  // --- Setting the disk up.

  // The one canonical form of `name`: "c:/opus/./User.dat" -> "C:\OPUS\USER.DAT".
  std::string Canonical(std::string_view name) const;
  // Makes the directory and every directory above it.
  void AddDirectory(std::string_view name);
  // Makes `name` the current directory (and the directory itself).
  void SetCurrentDirectory(std::string_view name);
  // Puts a file with these contents, replacing any file of that name; its
  // directory is made if need be.
  void PutFile(std::string_view name, std::span<const std::uint8_t> bytes);
  void PutFile(std::string_view name, std::string_view text);
  // A read-only file: opening it for writing or creating it answers 5.
  void SetReadOnly(std::string_view name, bool readOnly = true);
  // Another process holds the file's writers' lock for ever: files opened
  // for writing on `name` do not get it (File::Locked() is false).
  void HoldLockElsewhere(std::string_view name, bool held = true);
  void RemoveFile(std::string_view name);
  // Another program holds the lock of the lock file `name` and lets it go
  // `holdFor` of virtual time after the next LockExclusive of it begins to
  // wait (Nanos::max(): never).
  void HoldLockFile(std::string_view name, Nanos holdFor);
  // Whether the program holds the lock of `name` now.
  bool LockHeld(std::string_view name) const { return locksHeld_.contains(Canonical(name)); }

  // --- Looking at it.

  bool Exists(std::string_view name) const;
  // The file's bytes, or nothing when there is no such file.
  std::optional<std::vector<std::uint8_t>> Contents(std::string_view name) const;
  // The file's bytes as text; empty when there is no such file.
  std::string Text(std::string_view name) const;
  // Every file's canonical name, sorted.
  std::vector<std::string> FileNames() const;
  // Files opened and not yet closed (a file dropped without Close counts as closed).
  int OpenFiles() const { return openFiles_; }
  // Every call made, in order.
  const std::vector<FileCall>& Calls() const { return calls_; }
  // How many calls of `op` were made on `name` ("" for any file).
  int CountCalls(FileOp op, std::string_view name = {}) const;

  // --- Faults. `name` "" stands for any file; calls are counted from the
  // moment the fault is set, whether they would succeed or not. A failing
  // call does nothing but answer `error`: an open gives no file, a read reads
  // nothing, a write writes nothing; a failing close still closes the file,
  // as DOS frees the handle in any case.

  // Fails the `nth` call (1 = the next one) of `op` on `name` with `error`.
  void FailNth(FileOp op, std::string_view name, int nth, std::uint16_t error);
  // Fails the `nth` call of `op` on `name` and every one after it.
  void FailFrom(FileOp op, std::string_view name, int nth, std::uint16_t error);
  // The disk takes `bytes` more bytes of file growth; the write that would
  // pass that writes what fits and answers 101, as a full disk does.
  void DiskFullAfter(std::uint64_t bytes) { spaceLeft_ = bytes; }
  // The next write on `name` writes only its first `bytes` bytes and
  // answers 101, as a disk that fails in the middle of a write does; the
  // disk works again for the writes after it.
  void FailNextWritePartWay(std::string_view name, std::size_t bytes);
  // Another program makes `name` with `contents` in the moment before the
  // next CreateNew of it: the race of two doors that both found their
  // shared log missing. That CreateNew then finds the file there.
  void CreatedElsewhereBeforeCreateNew(std::string_view name, std::string_view contents);
  // The program is killed (status 137, as SIGKILL leaves it) in the moment
  // before the next Rename over `name`: whatever it wrote beside stays
  // there, and `name` is untouched.
  void KillBeforeRename(std::string_view name) { killBeforeRename_.insert(Canonical(name)); }

 private:
  class SimFile;
  class SimLock;
  struct Node {
    std::vector<std::uint8_t> bytes;
    bool readOnly = false;
  };
  struct Fault {
    FileOp op;
    std::string name;  // canonical; empty for any file
    int nth;
    bool andLater;
    std::uint16_t error;
    int seen = 0;
  };

  static std::string ParentOf(const std::string& canonical);
  // Counts the call against every matching fault; answers the error of one that fires.
  std::uint16_t InjectedError(FileOp op, const std::string& canonical);
  std::uint16_t Record(FileOp op, const std::string& canonical, std::uint16_t result);
  std::uint16_t Open(FileOp op, const std::string& name,
                     std::unique_ptr<dovian::platform::File>& file, bool append = false);

  char drive_ = 'C';
  std::string currentDirectory_;
  std::set<std::string> directories_;
  std::set<std::string> lockedElsewhere_;
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::vector<Fault> faults_;
  std::vector<FileCall> calls_;
  std::optional<std::uint64_t> spaceLeft_;
  std::map<std::string, std::size_t> partWay_;
  std::map<std::string, std::string> createdElsewhere_;
  int openFiles_ = 0;
  SimClock* clock_;
  std::map<std::string, Nanos> lockFilesHeld_;  // by another program, for how long
  std::set<std::string> locksHeld_;             // by the program
  std::set<std::string> killBeforeRename_;
};

}  // namespace sim
