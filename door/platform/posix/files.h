// The machine's files behind the DOS-style file interface: board names are
// mapped and looked up without regard to case (dos_path.h), failures come
// back as DOS error numbers (dos_error.h), and reads are buffered so that a
// file list read in 128-byte pieces costs one system call per 64 KiB.
#pragma once

#include <memory>

#include "door/platform/files.h"

namespace dovian::platform::posix {

// The file system of this machine, relative to the current directory.
std::unique_ptr<FileSystem> MakePosixFileSystem();

}  // namespace dovian::platform::posix
