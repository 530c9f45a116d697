/*
 * Keeps the fake file system as a map from path keys to items, plus a map from the same keys to
 * the paths as added. Every lookup goes through Resolve, which makes a path absolute, and Key,
 * which makes equal paths compare equal. Find and RealKey then follow links segment by segment.
 * Detach and MoveAside change both maps together, so the maps stay in step.
 */
#include "platform/fake/file_tree.h"

#include <utility>

#include "errors/error.h"

namespace platform::fake {

FakeFileTree::FakeFileTree(PathStyle style)
    : current_folder(style == PathStyle::kWindows ? R"(C:\Work)" : "/work"), style_(style) {}

std::string FakeFileTree::Resolve(const std::string& path) const {
  RefuseNul(path);
  if (path.empty()) throw errors::Error(errors::ErrorKind::kArgument, "the path is empty");
  std::string absolute = ReplaceSlashes(style_, path);
  const std::size_t root = RootLength(style_, absolute);
  // A relative path counts from current_folder. On Windows, "\x" (root length 1) takes the current
  // folder's drive and gives C:\x, and "D:x" is read as D:\x.
  if (root == 0) {
    absolute = JoinPath(style_, current_folder, absolute);
  } else if (style_ == PathStyle::kWindows && root == 1) {
    absolute = current_folder.substr(0, 2) + absolute;  // on the current drive
  } else if (style_ == PathStyle::kWindows && root == 2) {
    // "C:x", simplified: from the drive's root.
    absolute = absolute.substr(0, 2) + Separator(style_) + absolute.substr(2);
  }
  return CollapseDots(style_, absolute);
}

std::string FakeFileTree::Key(const std::string& path) const {
  std::string key = Resolve(path);
  while (key.size() > RootLength(style_, key) && IsSeparator(style_, key.back())) key.pop_back();
  if (style_ == PathStyle::kWindows) {
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return key;
}

FakeFileTree::Item* FakeFileTree::Find(const std::string& path) {
  if (path.empty()) return nullptr;
  // The exact key comes first, so a link itself is found rather than its target. A path is
  // followed through links only when it has no item of its own.
  auto found = items_.find(Key(path));
  if (found == items_.end()) {
    const std::optional<std::string> real = RealKey(path);
    if (real) found = items_.find(*real);
  }
  return found == items_.end() ? nullptr : &found->second;
}

std::optional<std::string> FakeFileTree::RealKey(const std::string& path) const {
  return RealKey(path, 0);
}

std::optional<std::string> FakeFileTree::RealKey(const std::string& path, int depth) const {
  // Past 40 nested links the path counts as leading nowhere, which ends loops of links.
  if (depth > 40) return std::nullopt;  // a loop of links leads nowhere
  const std::string full = Key(path);
  const std::size_t root = RootLength(style_, full);
  std::string key = full.substr(0, root);
  // The walk starts at the root item and rebuilds the key one segment at a time. A missing
  // segment, or a link without a target, ends it with nothing.
  if (items_.count(key) == 0) return std::nullopt;
  std::size_t start = root;
  while (start < full.size()) {
    std::size_t end = start;
    while (end < full.size() && !IsSeparator(style_, full[end])) ++end;
    key = JoinPath(style_, key, full.substr(start, end - start));
    const auto found = items_.find(key);
    if (found == items_.end()) return std::nullopt;
    if (found->second.kind == Kind::kLink) {
      if (!found->second.target) return std::nullopt;
      const std::optional<std::string> target = RealKey(*found->second.target, depth + 1);
      if (!target) return std::nullopt;
      // After a link, the remaining segments continue from the target's real key: with C:\L
      // linking to C:\T, C:\L\f gives C:\T\F when that item exists.
      key = *target;
    }
    start = end + 1;
  }
  return key;
}

void FakeFileTree::Add(const std::string& path, Kind kind, const std::string& content) {
  const std::string full = Resolve(path);
  if (const std::optional<std::string> parent = ParentFolder(style_, full)) {
    // Missing ancestors are added first, so a later walk from the root meets every folder on the
    // way.
    if (Find(*parent) == nullptr) Add(*parent, Kind::kFolder, {});
  }
  Item item;
  item.kind = kind;
  item.content = content;
  item.version = next_version_++;
  item.identity = next_identity_++;
  // Adding at a key already in use replaces the item, with a new version and identity.
  items_[Key(full)] = item;
  names_[Key(full)] = full;
}

void FakeFileTree::AddFolder(const std::string& path) { Add(path, Kind::kFolder, {}); }
void FakeFileTree::AddFile(const std::string& path, const std::string& content) {
  Add(path, Kind::kFile, content);
}
void FakeFileTree::AddLink(const std::string& path, std::optional<std::string> target) {
  Add(path, Kind::kLink, {});
  items_[Key(path)].target = std::move(target);
}
void FakeFileTree::MakeVolumeRoot(const std::string& path) { Find(path)->volume_root = true; }
void FakeFileTree::MakeUnfindable(const std::string& path) { Find(path)->unfindable = true; }
void FakeFileTree::SwapForLinkWhenEntered(const std::string& path, const std::string& target) {
  Find(path)->swap_target = target;
}
void FakeFileTree::MakeUndeletable(const std::string& path) { Find(path)->undeletable = true; }
void FakeFileTree::MakeVanishing(const std::string& path) { Find(path)->vanishing = true; }
void FakeFileTree::MakeLingering(const std::string& path) { Find(path)->lingering = true; }
void FakeFileTree::MakeLocked(const std::string& path) { Find(path)->locked = true; }
bool FakeFileTree::Exists(const std::string& path) const { return items_.count(Key(path)) != 0; }

FakeFileTree::Item* FakeFileTree::ItemAt(const std::string& key) {
  const auto found = items_.find(key);
  return found == items_.end() ? nullptr : &found->second;
}

std::string FakeFileTree::NameAt(const std::string& key) const {
  const auto found = names_.find(key);
  return found == names_.end() ? key : found->second;
}

bool FakeFileTree::IsBelow(const std::string& key, const std::string& folder) const {
  std::optional<std::string> parent = ParentFolder(style_, key);
  while (parent && *parent != key) {
    if (*parent == folder) return true;
    const std::optional<std::string> next = ParentFolder(style_, *parent);
    if (next == parent) break;
    parent = next;
  }
  return false;
}

void FakeFileTree::Erase(const std::string& key) {
  items_.erase(key);
  names_.erase(key);
}

void FakeFileTree::Detach(const std::string& key, bool keep_top) {
  for (auto it = items_.begin(); it != items_.end();) {
    // With keep_top the folder itself stays while everything below it goes. names_ loses the same
    // keys.
    if ((!keep_top && it->first == key) || IsBelow(it->first, key)) {
      names_.erase(it->first);
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
}

void FakeFileTree::MoveAside(const std::string& key) {
  // Moved items are gathered apart and merged after the loop, so the loop never meets them.
  std::map<std::string, Item> moved;
  std::map<std::string, std::string> names;
  for (auto it = items_.begin(); it != items_.end();) {
    if (it->first == key || IsBelow(it->first, key)) {
      // For the key C:\PLAY, the item C:\PLAY\A becomes C:\PLAY~\A, and its name C:\Play\a becomes
      // C:\Play~\a.
      const std::string new_key = key + "~" + it->first.substr(key.size());
      moved[new_key] = it->second;
      // The moved folder is not swapped a second time when it is entered later.
      moved[new_key].swap_target.reset();
      const std::string& name = names_[it->first];
      names[new_key] = name.substr(0, key.size()) + "~" + name.substr(key.size());
      names_.erase(it->first);
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
  // merge keeps an item already at a moved key, and the moved one for that key is dropped along
  // with the local map.
  items_.merge(moved);
  names_.merge(names);
}

}  // namespace platform::fake
