#ifndef PLATFORM_FAKE_TREE_DELETION_H_
#define PLATFORM_FAKE_TREE_DELETION_H_

// Deleting folder trees of the in-memory tree by the system's own rule
// (platform/tree_deletion.h). Records "DeleteFolderTree <path>", and
// "Unmount <path>" for each mounted volume on the way.

#include <string>

#include "platform/fake/call_log.h"
#include "platform/fake/file_tree.h"
#include "platform/folder_trees.h"

namespace platform::fake {

class FakeFolderTrees final : public FolderTrees {
 public:
  FakeFolderTrees(FakeFileTree& tree, CallLog& log) : tree_(tree), log_(log) {}

  void DeleteFolderTree(const std::string& path, const FolderCheck& check) override;

 private:
  FakeFileTree& tree_;
  CallLog& log_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_TREE_DELETION_H_
