#include "platform/posix/errno_error.h"

#include <cerrno>
#include <cstring>

#include "errors/error.h"

namespace platform::posix {
namespace {

// strerror_r comes in two forms: GNU's returns the text (its own or one it
// wrote to the buffer), POSIX's writes the buffer and returns a status.
[[maybe_unused]] const char* TextOf(const char* gnu_text, const char* /*buffer*/) {
  return gnu_text;
}
[[maybe_unused]] const char* TextOf(int /*status*/, const char* buffer) { return buffer; }

}  // namespace

std::string ErrnoText(int err) {
  char buffer[256] = {};
  const char* text = TextOf(::strerror_r(err, buffer, sizeof buffer), buffer);
  return text[0] != '\0' ? text : "error " + std::to_string(err);
}

errors::Error ErrnoError(int err, const std::string& what) {
  const std::string message = what + ": " + ErrnoText(err);
  errors::ErrorKind kind = errors::ErrorKind::kPlatform;
  switch (err) {
    case ENOENT: kind = errors::ErrorKind::kFileNotFound; break;
    case ENOTDIR: kind = errors::ErrorKind::kPathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: kind = errors::ErrorKind::kAccessDenied; break;
    case EBUSY:
    case ETXTBSY: kind = errors::ErrorKind::kSharingViolation; break;
    case ENOMEM: kind = errors::ErrorKind::kOutOfMemory; break;
    default: break;
  }
  return errors::Error(kind, message, err);
}

void ThrowErrno(int err, const std::string& what) { throw ErrnoError(err, what); }

}  // namespace platform::posix
