/*
 * Checks how a failed call's errno becomes a DOS error number, which also depends on the operation
 * and on whether the directory was found. Each row of the table is one run of the parameterised
 * test, and CaseName builds the name of that run from the same row.
 */
#include "door/platform/posix/system/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "door/platform/files.h"
#include "tests/support/case_name.h"

namespace dovian::platform::posix {
namespace {

struct ErrnoCase {
  int error;
  FileOperation operation;
  bool directoryFound;
  std::uint16_t dos;
};

// "ENOENT_Open", "ENOENT_OpenWithoutItsDirectory", "EIO_Write".
std::string CaseName(const ErrnoCase& c) {
  // Indexed by the operation's numeric value, so the order has to match FileOperation's
  // enumerators.
  static constexpr const char* kOperations[] = {"Open", "Read", "Write", "Query"};
  // This GNU function returns null for a number it does not know. Two such rows with the same
  // operation and directory flag would get the same name, and GoogleTest needs the names to be
  // unique.
  const char* error = ::strerrorname_np(c.error);
  std::string name = std::string(error != nullptr ? error : "Errno") + "_" +
                     kOperations[static_cast<int>(c.operation)];
  return c.directoryFound ? name : name + "WithoutItsDirectory";
}

class DosErrorMapping : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(DosErrorMapping, GivesTheDosNumber) {
  const ErrnoCase& c = GetParam();
  EXPECT_EQ(DosErrorFromErrno(c.error, c.operation, c.directoryFound), c.dos)
      << "errno " << c.error;
}

// The same errno can give different numbers: EIO is kDiskWriteError on a write, kReadPastEnd on a
// read and kAccessDenied on an open. ENOENT turns from kFileNotFound to kPathNotFound when the
// directory was not found either.
INSTANTIATE_TEST_SUITE_P(
    Values, DosErrorMapping,
    ::testing::Values(ErrnoCase{ENOENT, FileOperation::kOpen, true, kFileNotFound},
                      ErrnoCase{ENOENT, FileOperation::kOpen, false, kPathNotFound},
                      ErrnoCase{ENOTDIR, FileOperation::kOpen, true, kPathNotFound},
                      ErrnoCase{EMFILE, FileOperation::kOpen, true, kTooManyOpenFiles},
                      ErrnoCase{ENFILE, FileOperation::kOpen, true, kTooManyOpenFiles},
                      ErrnoCase{EACCES, FileOperation::kOpen, true, kAccessDenied},
                      ErrnoCase{EPERM, FileOperation::kOpen, true, kAccessDenied},
                      ErrnoCase{EISDIR, FileOperation::kOpen, true, kAccessDenied},
                      ErrnoCase{EROFS, FileOperation::kOpen, true, kAccessDenied},
                      ErrnoCase{ENOSPC, FileOperation::kWrite, true, kDiskWriteError},
                      ErrnoCase{EDQUOT, FileOperation::kWrite, true, kDiskWriteError},
                      ErrnoCase{EIO, FileOperation::kWrite, true, kDiskWriteError},
                      ErrnoCase{EIO, FileOperation::kRead, true, kReadPastEnd},
                      ErrnoCase{EBADF, FileOperation::kRead, true, kFileNotOpen},
                      ErrnoCase{EIO, FileOperation::kOpen, true, kAccessDenied}),
    [](const auto& c) { return CaseName(c.param); });

}  // namespace
}  // namespace dovian::platform::posix
