#ifndef PLATFORM_TREE_DELETION_H_
#define PLATFORM_TREE_DELETION_H_

// The rule by which a folder tree is deleted, written once over a few
// primitives that each platform layer (and the test double) provides. The
// primitives move through the tree from open folder to open folder, naming
// items only relative to the folder they are in, so that a path changed
// behind the walk's back cannot lead it elsewhere.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_identity.h"
#include "platform/folder_trees.h"

namespace platform {

// What an item is, seen without following links.
enum class ItemKind {
  kFile,           // a file, or (Windows) a symbolic link to a file
  kFolder,         // a real folder on the tree's file system: entered and emptied
  kLink,           // a symbolic link or junction: removed, never entered
  kMountedVolume,  // a folder on which another file system is mounted: never entered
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

// The primitives the walk uses. The walk has a current folder, at first the
// top of the tree. Each primitive raises an Error when it fails for any
// reason other than those its result reports.
class TreePrimitives {
 public:
  virtual ~TreePrimitives() = default;

  // Opens the item at the full path `path`, the top of the tree, without
  // following a link at its end, and makes it current when it is a folder.
  // Nothing when there is no item. Refuses a root (invalid operation).
  virtual std::optional<ItemKind> OpenTop(const std::string& path) = 0;

  // The folder the top leads to, opened anew: the top folder itself when it
  // is one, else what the link or mounted volume leads to (nothing when it
  // leads nowhere).
  virtual std::unique_ptr<OpenFolder> TopFolder() = 0;

  // The items of the current folder, without "." and "..".
  virtual std::vector<FolderItem> List() = 0;

  // Whether the current folder still lists an item named `name`.
  virtual bool Lists(const std::string& name) = 0;

  // Makes the folder `name` of the current folder the current one and
  // returns kFolder. When the item is no such folder any more (a link or file
  // put in its place, another file system mounted on it), it is not entered
  // and what it is now is returned; nothing when it is gone.
  virtual std::optional<ItemKind> Enter(const std::string& name) = 0;

  // Makes the folder that the current one was entered from current again.
  // Raises when the current folder no longer lies in it (moved away while it
  // was being emptied): the walk cannot go on.
  virtual void Leave() = 0;

  // Removes the item `name` of the current folder as `kind`: a file, a link
  // itself, a folder that the walk has just left (and emptied), or a mounted
  // volume (unmounted first, where the platform does that).
  virtual Removal Remove(const std::string& name, ItemKind kind) = 0;

  // Removes the top itself: the emptied folder, or the link.
  virtual Removal RemoveTop() = 0;

  // The path of the item `name` of the current folder ("" for the current
  // folder itself), for messages.
  virtual std::string PathOf(const std::string& name) const = 0;
};

// Removes the folder at the full path `path` with everything below it, as
// FolderTrees::DeleteFolderTree says, after `check` (when given) has passed
// the opened top folder. A folder whose items were all removed counts as
// removed even while the platform still reports it not empty: files that
// other processes hold open disappear when they are released.
void DeleteTree(TreePrimitives& primitives, const std::string& path, const FolderCheck& check);

}  // namespace platform

#endif  // PLATFORM_TREE_DELETION_H_
