#ifndef PLATFORM_FOLDER_IDENTITY_H_
#define PLATFORM_FOLDER_IDENTITY_H_

// Which folder a path leads to, as the operating system knows it. One folder
// has many spellings (links on the way, "\\?\" and "\\.\" forms, 8.3 short
// names, letter case, bind mounts, /proc/self/root); its identity has one.
// Every decision about whether two folders are the same, or one lies inside
// the other, compares identities, never path text.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// posix: the device and inode number; Windows: the volume serial number and
// the file id (128 bits where the file system gives that many).
struct FolderIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index_high = 0;
  std::uint64_t index = 0;

  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// A folder held open. What it says about itself stays true of the folder that
// was opened, however its path changes meanwhile. Closed on destruction.
class OpenFolder {
 public:
  virtual ~OpenFolder() = default;

  virtual FolderIdentity Identity() const = 0;

  // Whether it is the root of its file system or volume: a drive or share
  // root, "/", or a folder on which a file system or volume is mounted
  // (posix bind mounts included).
  virtual bool IsFileSystemRoot() = 0;

  // The folder that really holds it, opened: posix its "..", Windows the
  // parent of the handle's final path; never what a link on the way to it
  // named. Nothing for the root of the whole name space ("/", "C:\").
  virtual std::unique_ptr<OpenFolder> OpenParent() = 0;
};

class FolderIdentities {
 public:
  virtual ~FolderIdentities() = default;

  // Opens the folder that `path` leads to, links followed, the last one
  // included. Nothing when there is no folder there (no item, or a file).
  // Raises an Error when the folder cannot be opened for another reason, and
  // (argument) when the path holds a NUL character.
  virtual std::unique_ptr<OpenFolder> OpenFolderAt(const std::string& path) = 0;
};

}  // namespace platform

#endif  // PLATFORM_FOLDER_IDENTITY_H_
