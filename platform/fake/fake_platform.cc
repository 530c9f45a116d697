/*
 * Implements an in-memory platform for tests. Two maps stand for the file system: `nodes_` maps
 * normalized keys to nodes, and `names_` maps the same keys to the paths as they were added. Paths
 * are resolved against current_folder and, in Windows style, upper-cased into keys, and RealKey
 * follows links. Platform operations record their name and arguments through Record before they do
 * their work. The helper classes (process, text block, watch, open folder and tree primitives)
 * hold a reference to the platform and act on its maps, so the platform must outlive them.
 * Folder-tree deletion runs the shared DeleteTree over FakeTreePrimitives, and the per-node flags
 * set by the Make methods steer its outcomes.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/paths.h"
#include "platform/tree_deletion.h"

namespace platform::fake {
namespace {

// Gives the name used in the KnownFolderPath record; "?" is returned for a value outside the
// listed enumerators.
const char* NameOf(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::kRoamingAppData: return "RoamingAppData";
    case KnownFolder::kLocalAppData: return "LocalAppData";
    case KnownFolder::kCommonAppData: return "CommonAppData";
    case KnownFolder::kUserProfile: return "UserProfile";
    case KnownFolder::kDesktop: return "Desktop";
    case KnownFolder::kDocuments: return "Documents";
    case KnownFolder::kDownloads: return "Downloads";
    case KnownFolder::kMusic: return "Music";
    case KnownFolder::kPictures: return "Pictures";
    case KnownFolder::kVideos: return "Videos";
    case KnownFolder::kSavedGames: return "SavedGames";
    case KnownFolder::kTemplates: return "Templates";
    case KnownFolder::kPublic: return "Public";
    case KnownFolder::kUserCache: return "UserCache";
    case KnownFolder::kUserState: return "UserState";
  }
  return "?";
}

// GetCurrentPackageFullName's results: the buffer is too small
// (ERROR_INSUFFICIENT_BUFFER), the process has no package identity
// (APPMODEL_ERROR_NO_PACKAGE), and the latter as an HRESULT.
constexpr std::int32_t kInsufficientBuffer = 122;
constexpr std::int32_t kNoPackage = 15700;
// The cast through int32 makes the stored value negative, as an HRESULT with its high bit set is
// when it is read as a signed 32-bit number.
constexpr std::int64_t kNoPackageHresult = static_cast<std::int32_t>(0x80073D54);

// Thrown by the application-folder queries when the test has left that folder unset, with the
// no-package HRESULT as the code.
[[noreturn]] void ThrowNoApplicationData(const std::string& folder) {
  throw errors::Error(
      errors::ErrorKind::kPlatform,
      "cannot get the application's " + folder + ": the process has no package identity",
      kNoPackageHresult);
}

// Serves a copy of a node's content made when the file is opened, so later changes to the tree do
// not reach an open file.
class StringInputFile final : public InputFile {
 public:
  explicit StringInputFile(std::string content) : content_(std::move(content)) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    // Reads at most what remains, and returns 0 once position_ has reached the end. Example: with
    // 10 bytes of content, reads of 4 give 4, 4, 2 and then 0.
    const std::size_t n = std::min(size, content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string content_;
  std::size_t position_ = 0;
};

}  // namespace

class FakeProcess final : public Process {
 public:
  FakeProcess(FakePlatform& platform, std::int64_t id) : platform_(platform), id_(id) {}
  std::int64_t Id() const override { return id_; }
  // Waiting returns at once. When while_waiting is set, it runs inside the wait, so a test can act
  // at that point in the order of calls.
  void Wait() override {
    platform_.Record("Wait " + std::to_string(id_));
    if (platform_.while_waiting) platform_.while_waiting();
  }

 private:
  FakePlatform& platform_;
  std::int64_t id_;
};

class FakeTextBlock final : public TextBlock {
 public:
  // The block holds `units` zero-initialized code units.
  FakeTextBlock(FakePlatform& platform, std::size_t units) : platform_(platform), units_(units) {}
  // Destruction records the block's size, so a test can see that each block is freed and which
  // one.
  ~FakeTextBlock() override { platform_.Record("FreeTextBlock " + std::to_string(units_.size())); }
  char16_t* Data() override { return units_.data(); }
  std::size_t Size() const override { return units_.size(); }

 private:
  FakePlatform& platform_;
  std::vector<char16_t> units_;
};

// Stop takes effect once; later calls, including the one from the destructor, do nothing. Stopping
// clears the platform's current watch, so RaiseChange returns false after it.
class FakeWatch final : public ChangeWatch {
 public:
  explicit FakeWatch(FakePlatform& platform) : platform_(platform) {}
  ~FakeWatch() override { Stop(); }
  FakeWatch(const FakeWatch&) = delete;
  FakeWatch& operator=(const FakeWatch&) = delete;

  void Stop() override {
    if (stopped_) return;
    stopped_ = true;
    platform_.Record("StopWatching");
    platform_.watch_.reset();
  }

 private:
  FakePlatform& platform_;
  bool stopped_ = false;
};

// An open folder is a key into nodes_. Identity and the volume-root flag are copied when the
// folder is opened, so later changes to the node do not show. The key must be in nodes_, because
// `at` throws std::out_of_range otherwise.
class FakeOpenFolder final : public OpenFolder {
 public:
  FakeOpenFolder(FakePlatform& platform, std::string key)
      : platform_(platform), key_(std::move(key)) {
    const FakePlatform::Node& node = platform_.nodes_.at(key_);
    identity_.index = node.identity;
    volume_root_ = node.volume_root;
  }

  FolderIdentity Identity() const override { return identity_; }

  // A folder counts as a file system root when it was made a volume root, or when ParentFolder
  // gives no parent for its key.
  bool IsFileSystemRoot() override {
    return volume_root_ || !ParentFolder(platform_.style_, key_).has_value();
  }

  std::unique_ptr<OpenFolder> OpenParent() override {
    const std::optional<std::string> parent = ParentFolder(platform_.style_, key_);
    // Returns null when the key has no parent or the parent is not in the tree.
    if (!parent || platform_.nodes_.count(*parent) == 0) return nullptr;
    return std::make_unique<FakeOpenFolder>(platform_, *parent);
  }

 private:
  FakePlatform& platform_;
  std::string key_;
  FolderIdentity identity_;
  bool volume_root_ = false;
};

// Walks the in-memory tree by keys; the current folder is a key.
class FakeTreePrimitives final : public TreePrimitives {
 public:
  explicit FakeTreePrimitives(FakePlatform& platform) : platform_(platform) {}

  // top_ is set before any check, but current_ only when the item exists. A root path throws even
  // when nothing is stored at it.
  std::optional<ItemKind> OpenTop(const std::string& path) override {
    RefuseNul(path);
    top_ = platform_.Key(path);
    if (!ParentFolder(Style(), top_)) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "refusing to delete the root folder '" + path + "'");
    }
    const auto found = platform_.nodes_.find(top_);
    if (found == platform_.nodes_.end()) return std::nullopt;
    current_ = top_;
    top_kind_ = KindOfNode(found->second);
    return top_kind_;
  }

  std::unique_ptr<OpenFolder> TopFolder() override {
    // A link at the top is followed through RealKey. The result is null when the link leads
    // nowhere, or when it leads to anything but a folder.
    const std::optional<std::string> key =
        top_kind_ == ItemKind::kLink ? platform_.RealKey(top_) : std::optional(top_);
    if (!key || platform_.nodes_.at(*key).kind != FakePlatform::Kind::kFolder) return nullptr;
    return std::make_unique<FakeOpenFolder>(platform_, *key);
  }

  std::vector<FolderItem> List() override {
    std::vector<FolderItem> items;
    // Scans every node for those whose parent is the current folder. The names come from names_,
    // so each item keeps the letter case it was added with. Items come in the map's key order.
    for (const auto& [item_key, node] : platform_.nodes_) {
      if (item_key != current_ && ParentFolder(Style(), item_key) == current_) {
        const std::string& name = platform_.names_[item_key];
        items.push_back({std::string(FileNameOf(Style(), name)), KindOfNode(node)});
      }
    }
    return items;
  }

  bool Lists(const std::string& name) override {
    // Looks only at the direct key: no link is followed, and an unfindable item still counts.
    return platform_.nodes_.count(platform_.Key(JoinPath(Style(), current_, name))) != 0;
  }

  std::optional<ItemKind> Enter(const std::string& name) override {
    const std::string key = platform_.Key(JoinPath(Style(), current_, name));
    const auto found = platform_.nodes_.find(key);
    // An unfindable node counts as missing here, as it does in RemoveKey.
    if (found == platform_.nodes_.end() || found->second.unfindable) return std::nullopt;
    // A node marked by SwapForLinkWhenEntered is replaced at the moment it is entered. Its subtree
    // moves to key + "~", and a link to the target takes its shown name. The caller is told it met
    // a link, and current_ stays where it was.
    if (found->second.swap_target) {
      const std::string target = *found->second.swap_target;
      const std::string shown = platform_.names_[key];
      MoveAside(key);
      platform_.AddLink(shown, target);
      return ItemKind::kLink;
    }
    const ItemKind kind = KindOfNode(found->second);
    // Only a plain folder is entered; a mounted volume, a file or a link leaves current_
    // unchanged.
    if (kind == ItemKind::kFolder) current_ = key;
    return kind;
  }

  // Requires that current_ has a parent, which holds after a matching Enter.
  void Leave() override { current_ = *ParentFolder(Style(), current_); }

  Removal Remove(const std::string& name, ItemKind kind) override {
    const std::string key = platform_.Key(JoinPath(Style(), current_, name));
    // Example: removing the mounted volume "m" records "Unmount <folder>/m", drops everything
    // below it and clears the flag. The now empty folder is then removed like any other.
    if (kind == ItemKind::kMountedVolume) {
      // Unmounting detaches what the volume holds; the folder stays, empty.
      platform_.Record("Unmount " + PathOf(name));
      Detach(key, /*keep_top=*/true);
      platform_.nodes_.at(key).volume_root = false;
    }
    return RemoveKey(key, PathOf(name));
  }

  Removal RemoveTop() override {
    // Same as Remove for a mounted volume at the top, using the top's shown path.
    if (top_kind_ == ItemKind::kMountedVolume) {
      platform_.Record("Unmount " + platform_.names_[top_]);
      Detach(top_, /*keep_top=*/true);
      platform_.nodes_.at(top_).volume_root = false;
    }
    return RemoveKey(top_, platform_.names_[top_]);
  }

  // Paths for records and errors are built from names_, so they keep the letter case given to Add.
  // An empty name gives the current folder's own path. A current folder missing from names_ falls
  // back to its key.
  std::string PathOf(const std::string& name) const override {
    const auto found = platform_.names_.find(current_);
    const std::string folder = found == platform_.names_.end() ? current_ : found->second;
    return name.empty() ? folder : JoinPath(Style(), folder, name);
  }

 private:
  PathStyle Style() const { return platform_.style_; }

  // Maps a node to the kind that the deletion walk sees; a folder marked as a volume root becomes
  // a mounted volume.
  static ItemKind KindOfNode(const FakePlatform::Node& node) {
    switch (node.kind) {
      case FakePlatform::Kind::kFile: return ItemKind::kFile;
      case FakePlatform::Kind::kFolder:
        return node.volume_root ? ItemKind::kMountedVolume : ItemKind::kFolder;
      case FakePlatform::Kind::kLink: return ItemKind::kLink;
    }
    return ItemKind::kFile;
  }

  // Walks up the parent chain of `key` and returns true when `folder` is met. The walk ends when
  // there is no parent or when a parent is its own parent.
  bool IsBelow(const std::string& key, const std::string& folder) const {
    std::optional<std::string> parent = ParentFolder(Style(), key);
    while (parent && *parent != key) {
      if (*parent == folder) return true;
      const std::optional<std::string> next = ParentFolder(Style(), *parent);
      if (next == parent) break;
      parent = next;
    }
    return false;
  }

  // Removes every item below `key` (and `key` itself unless `keep_top`)
  // from the tree without deleting anything: they are elsewhere now.
  void Detach(const std::string& key, bool keep_top) {
    // The iterator returned by erase keeps the scan valid while nodes are removed.
    for (auto it = platform_.nodes_.begin(); it != platform_.nodes_.end();) {
      if ((!keep_top && it->first == key) || IsBelow(it->first, key)) {
        platform_.names_.erase(it->first);
        it = platform_.nodes_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Moves the item `key` and everything below it to key + "~".
  void MoveAside(const std::string& key) {
    // Moved items go into separate maps that are merged after the scan, so the scan never meets an
    // item it has just moved.
    std::map<std::string, FakePlatform::Node> moved;
    std::map<std::string, std::string> names;
    for (auto it = platform_.nodes_.begin(); it != platform_.nodes_.end();) {
      if (it->first == key || IsBelow(it->first, key)) {
        // Example: for key "/a/b", the item "/a/b/c" becomes "/a/b~/c".
        const std::string new_key = key + "~" + it->first.substr(key.size());
        moved[new_key] = it->second;
        // The moved copy loses its swap mark, so entering it later does not swap again.
        moved[new_key].swap_target.reset();
        const std::string& name = platform_.names_[it->first];
        // The shown name gets its "~" at the same offset as the key.
        names[new_key] = name.substr(0, key.size()) + "~" + name.substr(key.size());
        platform_.names_.erase(it->first);
        it = platform_.nodes_.erase(it);
      } else {
        ++it;
      }
    }
    // merge leaves in `moved` any key that nodes_ already holds, so an existing item at a moved
    // key keeps its place.
    platform_.nodes_.merge(moved);
    platform_.names_.merge(names);
  }

  // Outcomes are checked in this order: a missing or unfindable item is gone; an undeletable one
  // throws; a vanishing one is erased and reported gone; a folder with any child is not empty; a
  // lingering empty folder is erased yet reported not empty; anything else is removed.
  Removal RemoveKey(const std::string& key, const std::string& path) {
    const auto found = platform_.nodes_.find(key);
    if (found == platform_.nodes_.end()) return Removal::kGone;
    FakePlatform::Node& node = found->second;
    if (node.unfindable) return Removal::kGone;
    if (node.undeletable)
      throw errors::Error(errors::ErrorKind::kAccessDenied, "cannot delete '" + path + "'");
    if (node.vanishing) {
      Erase(key);
      return Removal::kGone;
    }
    if (node.kind == FakePlatform::Kind::kFolder) {
      for (const auto& [item_key, item] : platform_.nodes_) {
        if (item_key != key && ParentFolder(Style(), item_key) == key) return Removal::kNotEmpty;
      }
      if (node.lingering) {
        Erase(key);  // gone once the other process lets go
        return Removal::kNotEmpty;
      }
    }
    Erase(key);
    return Removal::kRemoved;
  }

  void Erase(const std::string& key) {
    platform_.nodes_.erase(key);
    platform_.names_.erase(key);
  }

  FakePlatform& platform_;
  std::string top_;
  ItemKind top_kind_ = ItemKind::kFolder;
  std::string current_;
};

// Windows style keeps the member defaults. Posix style sets posix-shaped current, base and known
// folders, a temporary folder and an empty executable extension.
FakePlatform::FakePlatform(PathStyle style) : style_(style) {
  if (style == PathStyle::kPosix) {
    current_folder = "/work";
    base_folder = "/play/title/Launcher/";
    known_folders = {
        {KnownFolder::kRoamingAppData, "/home/ann/.config"},
        {KnownFolder::kLocalAppData, "/home/ann/.local/share"},
        {KnownFolder::kCommonAppData, "/var/lib"},
        {KnownFolder::kUserProfile, "/home/ann"},
    };
    temporary_folder = "/tmp/";
    executable_extension = "";
  }
}

// An empty path raises kArgument. Slashes are replaced first, and a relative path is joined to
// current_folder. In Windows style, a root one character long takes the first two characters of
// current_folder, and a drive-relative "C:x" is read from the drive's root. Dots are collapsed
// last. Example: with current_folder "D:\work", "\a" becomes "D:\a".
std::string FakePlatform::Resolve(const std::string& path) const {
  RefuseNul(path);
  if (path.empty()) throw errors::Error(errors::ErrorKind::kArgument, "the path is empty");
  std::string absolute = ReplaceSlashes(style_, path);
  const std::size_t root = RootLength(style_, absolute);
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

// Trailing separators beyond the root are dropped, and in Windows style the key is upper-cased in
// ASCII. So "c:\Work\" and "C:\WORK" name one node.
std::string FakePlatform::Key(const std::string& path) const {
  std::string key = Resolve(path);
  while (key.size() > RootLength(style_, key) && IsSeparator(style_, key.back())) key.pop_back();
  if (style_ == PathStyle::kWindows) {
    for (char& c : key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return key;
}

// The direct key is tried first, so a link named by the path is found as itself. Only when that
// fails is the path resolved through its links. An empty path finds nothing instead of raising.
FakePlatform::Node* FakePlatform::Find(const std::string& path) {
  if (path.empty()) return nullptr;
  auto found = nodes_.find(Key(path));
  if (found == nodes_.end()) {
    const std::optional<std::string> real = RealKey(path);
    if (real) found = nodes_.find(*real);
  }
  return found == nodes_.end() ? nullptr : &found->second;
}

std::optional<std::string> FakePlatform::RealKey(const std::string& path, int depth) {
  if (depth > 40) return std::nullopt;  // a loop of links leads nowhere
  const std::string full = Key(path);
  const std::size_t root = RootLength(style_, full);
  // The key is rebuilt from the root one component at a time. Whenever a component is a link, the
  // key is replaced by the real key of the link's target. A missing component, or a link without a
  // target, gives nothing.
  std::string key = full.substr(0, root);
  if (nodes_.count(key) == 0) return std::nullopt;
  std::size_t start = root;
  while (start < full.size()) {
    std::size_t end = start;
    while (end < full.size() && !IsSeparator(style_, full[end])) ++end;
    key = JoinPath(style_, key, full.substr(start, end - start));
    const auto found = nodes_.find(key);
    if (found == nodes_.end()) return std::nullopt;
    if (found->second.kind == Kind::kLink) {
      if (!found->second.target) return std::nullopt;
      const std::optional<std::string> target = RealKey(*found->second.target, depth + 1);
      if (!target) return std::nullopt;
      key = *target;
    }
    // end + 1 skips the separator, and a position past the end stops the loop.
    start = end + 1;
  }
  return key;
}

// Missing ancestors are added first as folders, recursively, so each one gets a smaller version
// and identity than its child. Adding at an existing key replaces that node with a fresh one.
void FakePlatform::Add(const std::string& path, Kind kind, const std::string& content) {
  const std::string full = Resolve(path);
  if (const std::optional<std::string> parent = ParentFolder(style_, full)) {
    if (Find(*parent) == nullptr) Add(*parent, Kind::kFolder, {});
  }
  Node node;
  node.kind = kind;
  node.content = content;
  // Both counters only grow, so every added or re-added node has a version and identity that no
  // earlier node had.
  node.version = next_version_++;
  node.identity = next_identity_++;
  nodes_[Key(full)] = node;
  names_[Key(full)] = full;
}

void FakePlatform::AddFolder(const std::string& path) { Add(path, Kind::kFolder, {}); }
void FakePlatform::AddFile(const std::string& path, const std::string& content) {
  Add(path, Kind::kFile, content);
}
void FakePlatform::AddLink(const std::string& path, std::optional<std::string> target) {
  Add(path, Kind::kLink, {});
  // The target is set after Add. A link with no target never resolves.
  nodes_[Key(path)].target = std::move(target);
}
// Each marker requires an item to exist at `path` (directly or through links), since the result of
// Find is used without a check.
void FakePlatform::MakeVolumeRoot(const std::string& path) { Find(path)->volume_root = true; }
void FakePlatform::MakeUnfindable(const std::string& path) { Find(path)->unfindable = true; }
void FakePlatform::SwapForLinkWhenEntered(const std::string& path, const std::string& target) {
  Find(path)->swap_target = target;
}
void FakePlatform::MakeUndeletable(const std::string& path) { Find(path)->undeletable = true; }
void FakePlatform::MakeVanishing(const std::string& path) { Find(path)->vanishing = true; }
void FakePlatform::MakeLingering(const std::string& path) { Find(path)->lingering = true; }
void FakePlatform::MakeLocked(const std::string& path) { Find(path)->locked = true; }
// Unlike Find, Exists follows no links and records nothing.
bool FakePlatform::Exists(const std::string& path) { return nodes_.count(Key(path)) != 0; }

// Selects calls by the text before their first space, like CallLog::CallsNamed, but over this
// platform's own calls_.
std::vector<std::string> FakePlatform::CallsNamed(const std::vector<std::string>& names) const {
  std::vector<std::string> selected;
  for (const std::string& call : calls_) {
    const std::string name = call.substr(0, call.find(' '));
    if (std::find(names.begin(), names.end(), name) != names.end()) selected.push_back(call);
  }
  return selected;
}

std::unique_ptr<InputFile> FakePlatform::Open(const std::string& path) {
  const Node* node = Find(path);
  if (node == nullptr) {
    // A missing item in an existing folder gives kFileNotFound; when its folder is missing too,
    // the error is kPathNotFound.
    const std::optional<std::string> parent = ParentFolder(style_, Resolve(path));
    const bool folder_exists = parent && Find(*parent) != nullptr;
    throw errors::Error(
        folder_exists ? errors::ErrorKind::kFileNotFound : errors::ErrorKind::kPathNotFound,
        "cannot open '" + path + "'");
  }
  // A folder or link that is found as itself cannot be opened as a file.
  if (node->kind != Kind::kFile)
    throw errors::Error(errors::ErrorKind::kAccessDenied, "cannot open '" + path + "'");
  if (node->locked)
    throw errors::Error(errors::ErrorKind::kSharingViolation, "'" + path + "' is in use");
  return std::make_unique<StringInputFile>(node->content);
}

std::unique_ptr<InputFile> FakePlatform::OpenForReading(const std::string& path) {
  Record("OpenForReading " + path);
  return Open(path);
}

std::unique_ptr<InputFile> FakePlatform::OpenForHashing(const std::string& path) {
  Record("OpenForHashing " + path);
  return Open(path);
}

std::string FakePlatform::FullPath(const std::string& path) {
  Record("FullPath " + path);
  return Resolve(path);
}

bool FakePlatform::FileExists(const std::string& path) {
  Record("FileExists " + path);
  RefuseNul(path);
  // A path ending in a separator names a folder, so it is never a file.
  if (path.empty() || IsSeparator(style_, path.back())) return false;
  const Node* node = Find(path);
  return node != nullptr && node->kind == Kind::kFile;
}

bool FakePlatform::FolderExists(const std::string& path) {
  Record("FolderExists " + path);
  RefuseNul(path);
  const Node* node = Find(path);
  // Any node other than a file counts as a folder here. A link found by its own key therefore
  // counts whatever it points at.
  return node != nullptr && node->kind != Kind::kFile;
}

std::string FakePlatform::BaseFolder() {
  Record("BaseFolder");
  return base_folder;
}

std::string FakePlatform::KnownFolderPath(KnownFolder folder) {
  Record(std::string("KnownFolderPath ") + NameOf(folder));
  const auto found = known_folders.find(folder);
  // A folder without an entry gives an empty string, not an error.
  return found == known_folders.end() ? std::string() : found->second;
}

std::string FakePlatform::TemporaryFolder() {
  Record("TemporaryFolder");
  // Leaving temporary_folder empty makes this call fail with kPlatform.
  if (!temporary_folder) throw errors::Error(errors::ErrorKind::kPlatform, "no temporary folder");
  return *temporary_folder;
}

std::unique_ptr<OpenFolder> FakePlatform::OpenFolderAt(const std::string& path) {
  Record("OpenFolderAt " + path);
  RefuseNul(path);
  // Links are followed. A path that leads nowhere, or to anything but a folder, gives null.
  if (path.empty()) return nullptr;
  const std::optional<std::string> key = RealKey(path);
  if (!key || nodes_.at(*key).kind != Kind::kFolder) return nullptr;
  return std::make_unique<FakeOpenFolder>(*this, *key);
}

void FakePlatform::DeleteFolderTree(const std::string& path, const FolderCheck& check) {
  Record("DeleteFolderTree " + path);
  // The shared DeleteTree walk from tree_deletion.h runs over FakeTreePrimitives, so that walk
  // acts on nodes_ and names_.
  FakeTreePrimitives primitives(*this);
  DeleteTree(primitives, path, check);
}

std::int64_t FakePlatform::OwnProcessId() {
  Record("OwnProcessId");
  return process_id;
}

std::string FakePlatform::OwnProcessName() {
  Record("OwnProcessName");
  if (!process_name) throw errors::Error(errors::ErrorKind::kPlatform, "no process name");
  return *process_name;
}

std::unique_ptr<Process> FakePlatform::StartProcess(const std::string& executable,
                                                    const std::string& arguments) {
  // The call is recorded even when it then fails; the executable and the arguments are separated
  // by " | ".
  Record("StartProcess " + executable + " | " + arguments);
  RefuseNul(executable);
  if (start_failure) throw *start_failure;
  started_.push_back({executable, arguments});
  std::unique_ptr<Process> process;
  // When start_yields_process is false, the call returns null. while_starting runs after the start
  // is listed in started_ and before the process is returned.
  if (start_yields_process) process = std::make_unique<FakeProcess>(*this, next_process_id_++);
  if (while_starting) while_starting();
  return process;
}

void FakePlatform::KillProcessTree(Process& process) {
  Record("KillProcessTree " + std::to_string(process.Id()));
  // The kill is recorded before kill_failure is thrown.
  if (kill_failure) throw *kill_failure;
}

std::unique_ptr<ChangeWatch> FakePlatform::WatchLastAccess(const std::string& folder,
                                                           ChangeHandler handler) {
  Record("WatchLastAccess " + folder);
  RefuseNul(folder);
  if (watch_failure) throw *watch_failure;
  // A new watch replaces any current one. The returned FakeWatch clears it when it stops.
  watch_ = Watch{folder, std::move(handler)};
  return std::make_unique<FakeWatch>(*this);
}

bool FakePlatform::RaiseChange(const std::string& relative_path) {
  if (!watch_) return false;
  // A copy: the handler may stop the watch.
  const Watch watch = *watch_;
  // The handler runs on the calling thread and gets the path joined from the folder as it was
  // given.
  watch.handler({relative_path, ChangedItemPath(style_, watch.folder, relative_path)});
  return true;
}

std::optional<ItemVersion> FakePlatform::VersionOf(const std::string& path) {
  Record("VersionOf " + path);
  RefuseNul(path);
  const Node* node = Find(path);
  if (node == nullptr) return std::nullopt;
  ItemVersion version;
  version.kind = node->kind == Kind::kFile     ? ItemVersion::Kind::kFile
                 : node->kind == Kind::kFolder ? ItemVersion::Kind::kFolder
                                               : ItemVersion::Kind::kOther;
  // Only kind, index, size and settled are set, with index taken from the node's version counter.
  // Volume and both times stay zero.
  version.index = node->version;
  version.size = node->content.size();
  version.settled = versions_settled;
  return version;
}

void FakePlatform::WriteLine(const std::string& text) {
  Record("WriteLine " + text);
  // Console lines are kept besides being recorded, so a test can read the output alone.
  console_lines_.push_back(text);
}

void FakePlatform::PlayPackaged(const std::u16string& full_name) {
  // Makes CallPackageFunction answer as a packaged process named full_name. When length is below
  // the name's size plus its terminating null, it sets length to that size and returns
  // kInsufficientBuffer. Otherwise it copies the name with a null, sets length and returns 0.
  // Example: the name "ab" needs 3, so length 2 gives kInsufficientBuffer and sets length to 3.
  package_function = [full_name](std::uint32_t& length, TextBlock& block) -> std::int32_t {
    const auto needed = static_cast<std::uint32_t>(full_name.size() + 1);
    if (length < needed) {
      length = needed;
      return kInsufficientBuffer;
    }
    std::copy(full_name.begin(), full_name.end(), block.Data());
    block.Data()[full_name.size()] = u'\0';
    length = needed;
    return 0;
  };
}

WindowsVersion FakePlatform::SystemVersion() {
  Record("SystemVersion");
  return windows_version;
}

// Reports only whether BindPackageFunction has succeeded, and records nothing.
bool FakePlatform::PackageFunctionBound() { return package_function_bound_; }

void FakePlatform::BindPackageFunction() {
  Record("BindPackageFunction");
  // With package_function_exported false, the call fails with an entry-point error and the
  // function stays unbound.
  if (!package_function_exported) {
    throw errors::Error(errors::ErrorKind::kEntryPointNotFound,
                        "unable to find an entry point named 'GetCurrentPackageFullName' in DLL "
                        "'kernel32.dll'");
  }
  package_function_bound_ = true;
}

std::unique_ptr<TextBlock> FakePlatform::AllocateTextBlock(std::size_t units) {
  Record("AllocateTextBlock " + std::to_string(units));
  return std::make_unique<FakeTextBlock>(*this, units);
}

std::int32_t FakePlatform::CallPackageFunction(std::uint32_t* length, TextBlock& block) {
  Record("CallPackageFunction " + std::to_string(*length) + " " + std::to_string(block.Size()));
  // The checks run in this order: the function must be bound, the length must fit the block, and
  // then the package is asked for.
  if (!package_function_bound_) {
    throw errors::Error(errors::ErrorKind::kInvalidOperation,
                        "GetCurrentPackageFullName is not bound");
  }
  // The function may write as many code units as the length allows.
  if (*length > block.Size()) {
    throw errors::Error(errors::ErrorKind::kInvalidOperation,
                        "the block is shorter than the length given");
  }
  // Without package_function, the process counts as having no package.
  if (!package_function) return kNoPackage;
  return package_function(*length, block);
}

std::string FakePlatform::LocalCacheFolderPath() {
  Record("LocalCacheFolderPath");
  // A local cache folder left unset throws the no-package error.
  if (!local_cache_folder) ThrowNoApplicationData("local cache folder");
  return *local_cache_folder;
}

std::string FakePlatform::LocalFolderPath() {
  Record("LocalFolderPath");
  // A local folder left unset throws the no-package error.
  if (!local_folder) ThrowNoApplicationData("local folder");
  return *local_folder;
}

}  // namespace platform::fake
