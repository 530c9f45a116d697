#ifndef PLATFORM_FOLDER_TREES_H_
#define PLATFORM_FOLDER_TREES_H_

// Deleting a folder with everything below it.

#include <functional>
#include <string>

#include "platform/folder_identity.h"

namespace platform {

// Called with the folder that a deletion is about to empty, opened: the very
// folder the walk then starts from (or, when the path ends in a link, the
// folder the link leads to, of which only the link is removed). Raising
// refuses the deletion, and nothing is removed.
using FolderCheck = std::function<void(OpenFolder& folder)>;

class FolderTrees {
 public:
  virtual ~FolderTrees() = default;

  // Removes the folder at the full path `path` with everything below it. The
  // folder is opened once, handed to `check` (when given), and walked from
  // that open folder, so what was checked is what is deleted. The walk never
  // follows a link and never leaves the folder's file system: links
  // (symbolic links, junctions) are removed as links, also when `path`
  // itself is one; on Windows a mounted volume is unmounted, not emptied; on
  // posix a folder on another mount is not entered and is a failure. An
  // item that cannot be removed does not stop the walk: the first failure is
  // raised at its end. An item that vanished meanwhile is no failure, but
  // one that the system reports missing while its folder still lists it is;
  // a folder at `path` that does not exist is one, and so is a root.
  virtual void DeleteFolderTree(const std::string& path, const FolderCheck& check) = 0;
};

}  // namespace platform

#endif  // PLATFORM_FOLDER_TREES_H_
