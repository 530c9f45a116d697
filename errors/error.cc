/*
 * Maps each ErrorKind to the short lowercase name used in reports and by the header's stream
 * operator. The switch names every listed kind, so a value outside them falls through to
 * "unknown".
 */
#include "errors/error.h"

namespace errors {

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kFileNotFound: return "file-not-found";
    case ErrorKind::kPathNotFound: return "path-not-found";
    case ErrorKind::kAccessDenied: return "access-denied";
    case ErrorKind::kSharingViolation: return "sharing-violation";
    case ErrorKind::kDecompression: return "decompression";
    case ErrorKind::kTooLarge: return "too-large";
    case ErrorKind::kJson: return "json";
    case ErrorKind::kArgument: return "argument";
    case ErrorKind::kInvalidOperation: return "invalid-operation";
    case ErrorKind::kInvalidCast: return "invalid-cast";
    case ErrorKind::kInsufficientStack: return "insufficient-stack";
    case ErrorKind::kOutOfMemory: return "out-of-memory";
    case ErrorKind::kEntryPointNotFound: return "entry-point-not-found";
    case ErrorKind::kPlatform: return "platform";
  }
  // Reached only for a value that matches no enumerator, such as one cast from an integer.
  return "unknown";
}

}  // namespace errors
