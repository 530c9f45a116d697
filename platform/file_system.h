#ifndef PLATFORM_FILE_SYSTEM_H_
#define PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/paths.h"

namespace platform {

// An open file, read sequentially from its start. The handle is closed when
// the object is destroyed, on every path.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes into `buffer`. Returns 0 only at the end of the
  // file; a shorter read is no end. Raises an Error when the read fails.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t size) = 0;
};

// The files and folders the system works on. Abstract, so that the launch
// road can run against an in-memory double in tests; SystemFileSystem() is
// the real one. Every operation of the platform layer that takes a path (here
// and in the other concerns) raises an Error (argument) when the path holds a
// NUL character (RefuseNul in paths.h).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The rules this file system's paths follow.
  virtual PathStyle Style() const = 0;

  // Opens an existing file for reading. Others may read it meanwhile but not
  // write or delete it; the open fails with a sharing violation when another
  // handle already holds it for writing or without letting others read.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& path) = 0;

  // The open of the file hash: as OpenForReading, after making the path
  // absolute. It asks for no write access, so a read-only file is read like
  // any other, and a hash in progress keeps writers out but not readers.
  virtual std::unique_ptr<InputFile> OpenForHashing(const std::string& path) = 0;

  // The absolute, normalised form of `path` (GetFullPathNameW on Windows).
  virtual std::string FullPath(const std::string& path) = 0;

  // True only for an existing item that is not a folder; false for an empty
  // path, a path whose full form ends in a separator, and on any error of
  // the system.
  virtual bool FileExists(const std::string& path) = 0;

  // True only for an existing folder; false for an empty path and on any
  // error of the system.
  virtual bool FolderExists(const std::string& path) = 0;
};

// The operating system's file system.
FileSystem& SystemFileSystem();

}  // namespace platform

#endif  // PLATFORM_FILE_SYSTEM_H_
