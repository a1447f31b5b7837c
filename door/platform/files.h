// Files as DOS offers them to the runtime: open, create, read, write, seek,
// size, truncate and close, each answering 0 or a DOS error number. Sizes
// and positions are 64-bit: a board's log grows past 4 GiB. For a file that
// several doors rewrite whole, also a lock of its own with a time limit, a
// flush to the disk and a rename: written beside, flushed and renamed over,
// the file is either the old one or the new one for every reader.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace dovian::platform {

// DOS error numbers as the runtime reports them.
enum DosError : std::uint16_t {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadPastEnd = 100,     // read past the end of the file, or a short read
  kDiskWriteError = 101,  // write failed or disk full
  kLockViolation = 33,    // another program holds the lock past the wait
  kFileExists = 80,       // create-new of a file that is already there
  kFileNotOpen = 103,
};

// An open file. Every call answers 0 on success or a DosError.
class File {
 public:
  virtual ~File() = default;
  // Reads up to buffer.size() bytes at the current position; `got` is the
  // number read (fewer at the end of the file, which is no error here).
  virtual std::uint16_t Read(std::span<std::uint8_t> buffer, std::size_t& got) = 0;
  // Writes all of `bytes` at the current position (a file opened for
  // appending: at the end of the file as it is at that moment). `written` is
  // the number that went out, fewer than asked only when the write failed.
  virtual std::uint16_t Write(std::span<const std::uint8_t> bytes, std::size_t& written) = 0;
  // Moves the position to `offset` bytes from the start.
  virtual std::uint16_t Seek(std::uint64_t offset) = 0;
  // The file's size in bytes; 0 for a device (/dev/null as the log), which
  // has no end of its own to look at.
  virtual std::uint16_t Size(std::uint64_t& size) = 0;
  // Cuts the file at the current position.
  virtual std::uint16_t Truncate() = 0;
  // Writes what the file holds through to the disk: after it, a crash or a
  // power cut cannot leave the file shorter than what was written.
  virtual std::uint16_t Flush() = 0;
  // Closes the file; later calls answer kFileNotOpen.
  virtual std::uint16_t Close() = 0;
  // Whether this file holds the writers' lock: other doors do not write to
  // it until it is closed. A file opened for writing gets it when it comes
  // within a bounded wait; only its holder may cut the file, since without
  // it a cut may take away what another door has just written.
  virtual bool Locked() const = 0;
};

// An exclusive lock on a lock file, held until this object goes (or the
// program ends, however it ends).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Names are the board's own: DOS paths (backslashes, a drive letter, any
// case) as well as the machine's own paths.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading at its start. Only a regular file
  // opens: a FIFO, device or socket would block or never end, and answers
  // kAccessDenied at once.
  virtual std::uint16_t OpenRead(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Opens an existing file for reading and writing at its start.
  virtual std::uint16_t OpenWrite(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Opens an existing file (a device such as /dev/null too) for appending:
  // every write goes to the end of the file as it is when it is written,
  // whoever else writes to it, so nothing is written over even without the
  // lock. Reads, Size and Truncate work as on any open file.
  virtual std::uint16_t OpenAppend(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Creates the file empty (or empties an existing one), open for writing.
  virtual std::uint16_t Create(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Creates the file empty, open for appending, only when it does not exist
  // yet; kFileExists when it does (another program made it first). A
  // symbolic link whose target is missing makes the target.
  virtual std::uint16_t CreateNew(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Takes the exclusive lock of the lock file `name`, made empty when it is
  // missing and never removed or renamed, so that every program locking it
  // locks the same file. A lock another program holds is waited for at most
  // `limit`, asleep until it is let go: kLockViolation when the wait runs
  // out, the error of opening or making the file otherwise; `lock` holds
  // the lock only on kNoError.
  virtual std::uint16_t LockExclusive(const std::string& name, std::chrono::milliseconds limit,
                                      std::unique_ptr<FileLock>& lock) = 0;
  // Puts the file `from` in the place of `to` in one step, replacing a file
  // `to` that is there: a reader opening `to` finds the old file or the new
  // one, whole. Both names are in the same directory. On failure both files
  // stay as they were.
  virtual std::uint16_t Rename(const std::string& from, const std::string& to) = 0;
};

}  // namespace dovian::platform
