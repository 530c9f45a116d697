#ifndef PLATFORM_FILE_HOLDING_H_
#define PLATFORM_FILE_HOLDING_H_

// For tests: a file held open the way another program that writes it holds
// it, so that the system's own opens meet it as they would on Windows. Not
// part of the launcher.

#include <memory>
#include <string>

namespace platform {

class HeldFile {
 public:
  virtual ~HeldFile() = default;  // lets the file go
};

// Holds the existing file `path` with write access, letting others only read
// it (Windows); on posix, under the exclusive advisory lock that stands for a
// writer there (platform/posix/file_system.cc). Raises an Error of its kind
// when the file cannot be held so, for instance a sharing violation while any
// open of the system's own holds it.
std::unique_ptr<HeldFile> HoldForWriting(const std::string& path);

}  // namespace platform

#endif  // PLATFORM_FILE_HOLDING_H_
