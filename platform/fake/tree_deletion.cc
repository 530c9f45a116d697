/*
 * Deletes folder trees of the in-memory tree by running the shared DeleteTree rule over
 * TreePrimitives that work on keys of the FakeFileTree. The primitives keep the walk's state.
 * OpenTop sets top_ and top_kind_. current_ is the folder key that Enter and Leave move, and List,
 * Lists, Remove and PathOf resolve names against it. The item flags unfindable, swap_target,
 * undeletable, vanishing and lingering let a test play what a real system can do during a walk.
 * Unmount records each mounted volume it empties.
 */
#include "platform/fake/tree_deletion.h"

#include <memory>
#include <optional>
#include <vector>

#include "errors/error.h"
#include "platform/fake/folder_identity.h"
#include "platform/paths.h"
#include "platform/tree_deletion.h"

namespace platform::fake {
namespace {

using Kind = FakeFileTree::Kind;

// Walks the in-memory tree by keys; the current folder is a key.
class FakeTreePrimitives final : public TreePrimitives {
 public:
  FakeTreePrimitives(FakeFileTree& tree, CallLog& log) : tree_(tree), log_(log) {}

  std::optional<ItemKind> OpenTop(const std::string& path) override {
    RefuseNul(path);
    top_ = tree_.Key(path);
    // The root check comes before the lookup, so a root path raises even when no item stands
    // there. A missing top gives no kind and leaves current_ unchanged.
    if (!ParentFolder(Style(), top_)) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "refusing to delete the root folder '" + path + "'");
    }
    const FakeFileTree::Item* const top = tree_.ItemAt(top_);
    if (top == nullptr) return std::nullopt;
    current_ = top_;
    top_kind_ = KindOfItem(*top);
    return top_kind_;
  }

  std::unique_ptr<OpenFolder> TopFolder() override {
    // A link at the top is followed to its real key, so the check sees the folder the link leads
    // to. A broken link, a link to a file, or a file gives nothing.
    const std::optional<std::string> key =
        top_kind_ == ItemKind::kLink ? tree_.RealKey(top_) : std::optional(top_);
    if (!key || tree_.items().at(*key).kind != Kind::kFolder) return nullptr;
    return std::make_unique<FakeOpenFolder>(tree_, *key);
  }

  std::vector<FolderItem> List() override {
    std::vector<FolderItem> items;
    for (const auto& [item_key, item] : tree_.items()) {
      // Keeps the items whose parent key is current_. The item_key test keeps current_ itself out
      // of its own listing. Names are the final component of each item's NameAt.
      if (item_key != current_ && ParentFolder(Style(), item_key) == current_) {
        const std::string name = tree_.NameAt(item_key);
        items.push_back({std::string(FileNameOf(Style(), name)), KindOfItem(item)});
      }
    }
    return items;
  }

  bool Lists(const std::string& name) override {
    // Asks only whether the tree holds the key and ignores unfindable. An item that the folder
    // lists but Enter cannot find therefore differs from one that has vanished.
    return tree_.ItemAt(tree_.Key(JoinPath(Style(), current_, name))) != nullptr;
  }

  std::optional<ItemKind> Enter(const std::string& name) override {
    const std::string key = tree_.Key(JoinPath(Style(), current_, name));
    const FakeFileTree::Item* const item = tree_.ItemAt(key);
    if (item == nullptr || item->unfindable) return std::nullopt;
    // swap_target plays a folder that is replaced by a link between listing and entering. The item
    // is moved aside, a link to the target takes its shown name, and kLink is returned without
    // moving current_, so the walk does not descend into it.
    if (item->swap_target) {
      const std::string target = *item->swap_target;
      const std::string shown = tree_.NameAt(key);
      tree_.MoveAside(key);
      tree_.AddLink(shown, target);
      return ItemKind::kLink;
    }
    const ItemKind kind = KindOfItem(*item);
    // Only a plain folder is entered. A mounted volume, a file or a link leaves current_
    // unchanged.
    if (kind == ItemKind::kFolder) current_ = key;
    return kind;
  }

  // current_ is either the top, which OpenTop made sure has a parent key, or a folder below the
  // top, so the optional holds a value.
  void Leave() override { current_ = *ParentFolder(Style(), current_); }

  Removal Remove(const std::string& name, ItemKind kind) override {
    const std::string key = tree_.Key(JoinPath(Style(), current_, name));
    // Unmounting first leaves the volume's folder empty, so RemoveKey can remove it.
    if (kind == ItemKind::kMountedVolume) Unmount(key, PathOf(name));
    return RemoveKey(key, PathOf(name));
  }

  Removal RemoveTop() override {
    if (top_kind_ == ItemKind::kMountedVolume) Unmount(top_, tree_.NameAt(top_));
    return RemoveKey(top_, tree_.NameAt(top_));
  }

  std::string PathOf(const std::string& name) const override {
    const std::string folder = tree_.NameAt(current_);
    // An empty name gives the current folder's own path.
    return name.empty() ? folder : JoinPath(Style(), folder, name);
  }

 private:
  PathStyle Style() const { return tree_.style(); }

  static ItemKind KindOfItem(const FakeFileTree::Item& item) {
    switch (item.kind) {
      case Kind::kFile: return ItemKind::kFile;
      // A folder that is a volume root reports as a mounted volume.
      case Kind::kFolder: return item.volume_root ? ItemKind::kMountedVolume : ItemKind::kFolder;
      case Kind::kLink: return ItemKind::kLink;
    }
    return ItemKind::kFile;
  }

  // Unmounting detaches what the volume holds; the folder stays, empty.
  void Unmount(const std::string& key, const std::string& path) {
    log_.Record("Unmount " + path);
    tree_.Detach(key, /*keep_top=*/true);
    // With the flag cleared, KindOfItem reports the emptied folder as a plain folder.
    tree_.ItemAt(key)->volume_root = false;
  }

  Removal RemoveKey(const std::string& key, const std::string& path) {
    // The checks run in order: a missing or unfindable item is kGone, an undeletable one raises
    // kAccessDenied, a vanishing one is erased yet reported kGone, a folder with children is
    // kNotEmpty, and anything else is erased and reported kRemoved.
    const FakeFileTree::Item* const item = tree_.ItemAt(key);
    if (item == nullptr || item->unfindable) return Removal::kGone;
    if (item->undeletable) {
      throw errors::Error(errors::ErrorKind::kAccessDenied, "cannot delete '" + path + "'");
    }
    if (item->vanishing) {
      tree_.Erase(key);
      return Removal::kGone;
    }
    if (item->kind == Kind::kFolder) {
      // Any child key makes the answer kNotEmpty, and nothing is erased. For example, folder a
      // still holding a\b stays in the tree.
      for (const auto& [item_key, held] : tree_.items()) {
        if (item_key != key && ParentFolder(Style(), item_key) == key) return Removal::kNotEmpty;
      }
      if (item->lingering) {
        tree_.Erase(key);  // gone once the other process lets go
        return Removal::kNotEmpty;
      }
    }
    tree_.Erase(key);
    return Removal::kRemoved;
  }

  FakeFileTree& tree_;
  CallLog& log_;
  // The key of the path given to OpenTop.
  std::string top_;
  ItemKind top_kind_ = ItemKind::kFolder;
  // The key of the folder the walk stands in.
  std::string current_;
};

}  // namespace

void FakeFolderTrees::DeleteFolderTree(const std::string& path, const FolderCheck& check) {
  log_.Record("DeleteFolderTree " + path);
  // New primitives for each call, so top_ and current_ never carry over from an earlier deletion.
  FakeTreePrimitives primitives(tree_, log_);
  DeleteTree(primitives, path, check);
}

}  // namespace platform::fake
