#ifndef PLATFORM_POSIX_ERRNO_ERROR_H_
#define PLATFORM_POSIX_ERRNO_ERROR_H_

#include <string>

#include "errors/error.h"

namespace platform::posix {

// The system's description of `err`; safe on any thread, unlike strerror.
std::string ErrnoText(int err);

// An Error of the kind that matches `err`, with `what` and the system's
// description of the error in its message.
errors::Error ErrnoError(int err, const std::string& what);

// Raises ErrnoError(err, what).
[[noreturn]] void ThrowErrno(int err, const std::string& what);

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_ERRNO_ERROR_H_
