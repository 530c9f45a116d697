#ifndef PLATFORM_FAKE_FILE_TREE_H_
#define PLATFORM_FAKE_FILE_TREE_H_

// The in-memory file system that the doubles of files, folder identities,
// folder trees and change watching share: folders, files with content and
// links, each with an identity of its own. Paths follow the chosen style
// (Windows by default), so that the launcher's Windows rules are tested on
// any host.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/paths.h"

namespace platform::fake {

class FakeFileTree {
 public:
  explicit FakeFileTree(PathStyle style = PathStyle::kWindows);
  FakeFileTree(const FakeFileTree&) = delete;
  FakeFileTree& operator=(const FakeFileTree&) = delete;

  PathStyle style() const { return style_; }

  // The folder that relative paths count from: C:\Work, or /work on posix.
  std::string current_folder;

  // --- Building the tree. Parents are created on the way. ---
  // Each item has an identity of its own, given when it is added; a path
  // that leads through a link to a target names the target's item.
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path, const std::string& content = {});
  // A folder link: removed, never entered. Without a target it leads nowhere
  // (items added below its own path stand for what it shows).
  void AddLink(const std::string& path, std::optional<std::string> target = std::nullopt);
  // The folder is the root of a volume mounted there.
  void MakeVolumeRoot(const std::string& path);
  // Removal of the item raises access denied.
  void MakeUndeletable(const std::string& path);
  // The item disappears on its own just before the walk removes it.
  void MakeVanishing(const std::string& path);
  // The system cannot find the item although its folder lists it (as
  // Windows with a name that its path rules change, "name." or "aux").
  void MakeUnfindable(const std::string& path);
  // Between the listing of its folder and the walk's entering it, the folder
  // is moved aside (to path + "~") and a link to `target` takes its place.
  void SwapForLinkWhenEntered(const std::string& path, const std::string& target);
  // The folder is still reported as not empty once its items are removed,
  // like a folder whose files another process holds open.
  void MakeLingering(const std::string& path);
  // Opening the file raises a sharing violation, as when another process
  // holds it open for writing.
  void MakeLocked(const std::string& path);
  // Whether an item is at `path` itself (a link is not followed).
  bool Exists(const std::string& path) const;

  // --- For the doubles that work on the tree. ---
  enum class Kind { kFile, kFolder, kLink };
  struct Item {
    Kind kind = Kind::kFile;
    std::string content;
    bool undeletable = false;
    bool vanishing = false;
    bool lingering = false;
    bool locked = false;
    bool unfindable = false;
    bool volume_root = false;
    std::uint64_t version = 0;  // new at every AddFile/AddFolder/AddLink
    std::uint64_t identity = 0;
    std::optional<std::string> target;       // a link's
    std::optional<std::string> swap_target;  // SwapForLinkWhenEntered
  };

  // The lexical full form of `path`, the way GetFullPathNameW gives it.
  // Raises an Error (argument) for an empty path or one that holds a NUL.
  std::string Resolve(const std::string& path) const;
  // The key of an item: its full path without a trailing separator, in the
  // form in which equal paths of the style compare equal.
  std::string Key(const std::string& path) const;
  // The item at `path` itself, else the one it leads to through links.
  Item* Find(const std::string& path);
  // The key of the item that `path` leads to, links followed; nothing when
  // it leads nowhere.
  std::optional<std::string> RealKey(const std::string& path) const;

  // Every item by its key, and the item of one key (null for none).
  const std::map<std::string, Item>& items() const { return items_; }
  Item* ItemAt(const std::string& key);
  // The path an item was added by (its key when it has none).
  std::string NameAt(const std::string& key) const;
  // Whether the item `key` lies below the folder `folder` (keys both).
  bool IsBelow(const std::string& key, const std::string& folder) const;
  // Takes the item `key` out of the tree.
  void Erase(const std::string& key);
  // Takes every item below `key` (and `key` itself unless `keep_top`) out
  // of the tree without deleting anything: they are elsewhere now.
  void Detach(const std::string& key, bool keep_top);
  // Moves the item `key` and everything below it to key + "~".
  void MoveAside(const std::string& key);

 private:
  std::optional<std::string> RealKey(const std::string& path, int depth) const;
  void Add(const std::string& path, Kind kind, const std::string& content);

  PathStyle style_;
  std::map<std::string, Item> items_;         // by Key
  std::map<std::string, std::string> names_;  // Key -> the path as added
  std::uint64_t next_version_ = 1;
  std::uint64_t next_identity_ = 1;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_FILE_TREE_H_
