#ifndef ERRORS_ERROR_H_
#define ERRORS_ERROR_H_

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

namespace errors {

// What went wrong, as far as a caller may want to tell failures apart.
enum class ErrorKind {
  kFileNotFound,        // no file at the path
  kPathNotFound,        // a folder on the way does not exist
  kAccessDenied,        // refused by permissions, a read-only file, or a folder
  kSharingViolation,    // another handle holds the file in a conflicting way
  kDecompression,       // the bytes are not valid Brotli data
  kTooLarge,            // a document decompresses beyond the reader's cap
  kJson,                // the text breaks the reading rules
  kArgument,            // an absent or unusable argument
  kInvalidOperation,    // an operation the object does not allow
  kInvalidCast,         // an object of another type than the one required
  kInsufficientStack,   // no room left on the call stack for nesting
  kOutOfMemory,         // an allocation failed
  kEntryPointNotFound,  // a library lacks an entry point bound at run time
  kPlatform,            // any other failure that the operating system reports
};

// The name of a kind, for reports ("file-not-found", "json", ...).
const char* ErrorKindName(ErrorKind kind);

inline std::ostream& operator<<(std::ostream& out, ErrorKind kind) {
  return out << ErrorKindName(kind);
}

// The one error type of the system: every failure is raised as an Error (or a
// subclass) carrying its kind, a message, and the platform's own code when
// there is one (errno, a Win32 error or an HRESULT; 0 otherwise).
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message, std::int64_t code = 0)
      : std::runtime_error(message), kind_(kind), code_(code) {}

  ErrorKind kind() const { return kind_; }
  std::int64_t code() const { return code_; }

 private:
  ErrorKind kind_;
  std::int64_t code_;
};

}  // namespace errors

#endif  // ERRORS_ERROR_H_
