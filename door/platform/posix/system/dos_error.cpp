#include "door/platform/posix/system/dos_error.h"

#include <cerrno>

#include "door/platform/files.h"

namespace dovian::platform::posix {

std::uint16_t DosErrorFromErrno(int error, FileOperation operation, bool directoryFound) {
  switch (error) {
    case 0:
      return kNoError;
    case ENOENT:
      if (operation == FileOperation::kOpen) {
        return directoryFound ? kFileNotFound : kPathNotFound;
      }
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      // A full disk is a write failure to DOS, even when it shows up as no
      // room for the new directory entry of a created file.
      return kDiskWriteError;
    case EBADF:
      return kFileNotOpen;
    default:
      break;
  }
  // Anything else (EIO above all) is the failure of whatever was being done.
  switch (operation) {
    case FileOperation::kOpen:
      return kAccessDenied;
    case FileOperation::kRead:
    case FileOperation::kQuery:
      return kReadPastEnd;  // the runtime's "disk read error"
    case FileOperation::kWrite:
      return kDiskWriteError;
  }
  return kAccessDenied;
}

}  // namespace dovian::platform::posix
