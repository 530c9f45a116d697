#ifndef PLATFORM_TREE_DELETION_H_
#define PLATFORM_TREE_DELETION_H_

// The rule by which a folder tree is deleted, written once over the few
// primitives that each platform layer (and the test double) provides.

#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace platform {

// What an item is, seen without following links.
enum class ItemKind {
  kFile,           // a file, or (Windows) a symbolic link to a file
  kFolder,         // a real folder: entered and emptied
  kLink,           // a symbolic link or junction: removed, never entered
  kMountedVolume,  // a folder on which a volume is mounted: unmounted, not entered
};

struct FolderItem {
  std::string name;
  ItemKind kind;
};

// The outcome of one removal that did not fail.
enum class Removal {
  kRemoved,
  kGone,      // nothing was there any more
  kNotEmpty,  // a folder still reported as holding items
};

// The primitives the walk uses. Each raises an Error when it fails for any
// reason other than those its result reports.
class TreePrimitives {
 public:
  virtual ~TreePrimitives() = default;
  virtual PathStyle Style() const = 0;
  // What is at `path`; nothing when there is no item.
  virtual std::optional<ItemKind> KindOf(const std::string& path) = 0;
  // The items of a folder (not "." and ".."); nothing when the folder is gone.
  virtual std::optional<std::vector<FolderItem>> List(const std::string& folder) = 0;
  // Removes a file, clearing a read-only attribute first.
  virtual Removal RemoveFile(const std::string& path) = 0;
  // Removes a link itself, whatever it points to.
  virtual Removal RemoveLink(const std::string& path) = 0;
  // Removes an empty folder.
  virtual Removal RemoveFolder(const std::string& path) = 0;
  // Detaches the volume mounted on `path`, leaving an empty folder.
  virtual void Unmount(const std::string& path) = 0;
};

// Removes the folder at the full path `path` with everything below it (see
// FolderTrees::DeleteFolderTree). A folder whose items were all removed counts
// as removed even while the platform still reports it not empty: files that
// other processes hold open disappear when they are released.
void DeleteTree(TreePrimitives& primitives, const std::string& path);

}  // namespace platform

#endif  // PLATFORM_TREE_DELETION_H_
