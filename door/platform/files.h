// Files as DOS offers them to the runtime: open, create, read, write, seek,
// size, truncate and close, each answering 0 or a DOS error number.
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
  // Writes all of `bytes` at the current position.
  virtual std::uint16_t Write(std::span<const std::uint8_t> bytes) = 0;
  // Moves the position to `offset` bytes from the start.
  virtual std::uint16_t Seek(std::uint32_t offset) = 0;
  // The file's size in bytes.
  virtual std::uint16_t Size(std::uint32_t& size) = 0;
  // Cuts the file at the current position.
  virtual std::uint16_t Truncate() = 0;
  // Closes the file; later calls answer kFileNotOpen.
  virtual std::uint16_t Close() = 0;
};

// Names are the board's own: DOS paths (backslashes, a drive letter, any
// case) as well as the machine's own paths.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading at its start.
  virtual std::uint16_t OpenRead(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Opens an existing file for reading and writing at its start.
  virtual std::uint16_t OpenWrite(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Creates the file empty (or empties an existing one), open for writing.
  virtual std::uint16_t Create(const std::string& name, std::unique_ptr<File>& file) = 0;
  // Creates the file empty, open for writing, only when it does not exist
  // yet; kFileExists when it does. A machine with one program at a time
  // has nobody to race with, so by default this is Create.
  virtual std::uint16_t CreateNew(const std::string& name, std::unique_ptr<File>& file) {
    return Create(name, file);
  }
};

}  // namespace dovian::platform
