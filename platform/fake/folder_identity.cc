/*
 * Opens folders of the in-memory tree by their keys, so code that compares folder identities can
 * run against a fake tree. FakeFolderIdentities resolves a path to the key of a folder and wraps
 * it in a FakeOpenFolder, which copies the item's identity and volume-root flag when it is built
 * and finds its parent through the path rules of the tree's style.
 */
#include "platform/fake/folder_identity.h"

#include <optional>
#include <utility>

#include "platform/paths.h"

namespace platform::fake {

FakeOpenFolder::FakeOpenFolder(FakeFileTree& tree, std::string key)
    : tree_(tree), key_(std::move(key)) {
  // at() throws std::out_of_range when the key is missing. Only index is set, so volume and
  // index_high stay 0 and two identities differ by the item's identity alone.
  const FakeFileTree::Item& item = tree_.items().at(key_);
  identity_.index = item.identity;
  volume_root_ = item.volume_root;
}

bool FakeOpenFolder::IsFileSystemRoot() {
  // A folder marked as a volume root counts as a root even though its key has a parent.
  return volume_root_ || !ParentFolder(tree_.style(), key_).has_value();
}

std::unique_ptr<OpenFolder> FakeOpenFolder::OpenParent() {
  const std::optional<std::string> parent = ParentFolder(tree_.style(), key_);
  if (!parent || tree_.ItemAt(*parent) == nullptr) return nullptr;
  return std::make_unique<FakeOpenFolder>(tree_, *parent);
}

std::unique_ptr<OpenFolder> FakeFolderIdentities::OpenFolderAt(const std::string& path) {
  // The call is recorded before the NUL check, so a refused path still shows in the log.
  log_.Record("OpenFolderAt " + path);
  RefuseNul(path);
  if (path.empty()) return nullptr;
  const std::optional<std::string> key = tree_.RealKey(path);
  if (!key || tree_.items().at(*key).kind != FakeFileTree::Kind::kFolder) return nullptr;
  return std::make_unique<FakeOpenFolder>(tree_, *key);
}

}  // namespace platform::fake
