#include "platform/posix/errno_error.h"

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace platform::posix {

Error ErrnoError(int err, const std::string& what) {
  const std::string message = what + ": " + std::strerror(err);
  ErrorKind kind = ErrorKind::kPlatform;
  switch (err) {
    case ENOENT: kind = ErrorKind::kFileNotFound; break;
    case ENOTDIR: kind = ErrorKind::kPathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: kind = ErrorKind::kAccessDenied; break;
    case EBUSY:
    case ETXTBSY: kind = ErrorKind::kSharingViolation; break;
    case ENOMEM: kind = ErrorKind::kOutOfMemory; break;
    default: break;
  }
  return Error(kind, message, err);
}

void ThrowErrno(int err, const std::string& what) { throw ErrnoError(err, what); }

}  // namespace platform::posix
