// Files as DOS offers them to the runtime: open, create, read, write, seek,
// size, truncate and close, each answering 0 or a DOS error number. Sizes
// and positions are 64-bit: a board's log grows past 4 GiB.
#pragma once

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
  // The file's size in bytes.
  virtual std::uint16_t Size(std::uint64_t& size) = 0;
  // Cuts the file at the current position.
  virtual std::uint16_t Truncate() = 0;
  // Closes the file; later calls answer kFileNotOpen.
  virtual std::uint16_t Close() = 0;
  // Whether this file holds the writers' lock: other doors do not write to
  // it until it is closed. A file opened for writing gets it when it comes
  // within a bounded wait; only its holder may cut the file, since without
  // it a cut may take away what another door has just written.
  virtual bool Locked() const = 0;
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
};

}  // namespace dovian::platform
