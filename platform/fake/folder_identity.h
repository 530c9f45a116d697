#ifndef PLATFORM_FAKE_FOLDER_IDENTITY_H_
#define PLATFORM_FAKE_FOLDER_IDENTITY_H_

// Folders of the in-memory tree, opened: an item's identity is the one it
// was given when it was added. Records "OpenFolderAt <path>".

#include <memory>
#include <string>

#include "platform/fake/call_log.h"
#include "platform/fake/file_tree.h"
#include "platform/folder_identity.h"

namespace platform::fake {

// The folder with the key `key` of the tree, which must hold it.
class FakeOpenFolder final : public OpenFolder {
 public:
  FakeOpenFolder(FakeFileTree& tree, std::string key);

  FolderIdentity Identity() const override { return identity_; }
  bool IsFileSystemRoot() override;
  std::unique_ptr<OpenFolder> OpenParent() override;

 private:
  FakeFileTree& tree_;
  std::string key_;
  FolderIdentity identity_;
  bool volume_root_ = false;
};

class FakeFolderIdentities final : public FolderIdentities {
 public:
  FakeFolderIdentities(FakeFileTree& tree, CallLog& log) : tree_(tree), log_(log) {}

  std::unique_ptr<OpenFolder> OpenFolderAt(const std::string& path) override;

 private:
  FakeFileTree& tree_;
  CallLog& log_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_FOLDER_IDENTITY_H_
