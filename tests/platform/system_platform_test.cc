// The real platform layer of the host, on both operating systems.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "errors/error.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "tests/support/error_kind.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::KindOf;
using testing::support::TempFolder;

// A new fixture is built for each test, so each test gets its own empty TempFolder, and system_
// always refers to the real platform.
class SystemPlatformTest : public ::testing::Test {
 protected:
  const Platform& system_ = SystemPlatform();
  TempFolder temp_;
};

TEST_F(SystemPlatformTest, FoldersOfTheRunningProgram) {
  const std::string base = system_.folders.BaseFolder();
  ASSERT_FALSE(base.empty());
  EXPECT_TRUE(IsSeparator(system_.files.Style(), base.back())) << base;
  EXPECT_TRUE(system_.files.FolderExists(base)) << base;
  EXPECT_EQ(system_.processes.OwnProcessName(), "platform_tests");
  EXPECT_TRUE(
      system_.files.FileExists(base + "platform_tests" + system_.processes.ExecutableExtension()));
  EXPECT_GT(system_.processes.OwnProcessId(), 0);

  const std::string temp = system_.folders.TemporaryFolder();
  EXPECT_TRUE(IsSeparator(system_.files.Style(), temp.back())) << temp;
  // FullPath leaves the temporary folder unchanged, so TemporaryFolder already returns a full path
  // with its trailing separator.
  EXPECT_EQ(system_.files.FullPath(temp), temp);
  EXPECT_TRUE(system_.files.FolderExists(temp)) << temp;
}

TEST_F(SystemPlatformTest, KnownFoldersAreExistingFoldersWithoutTrailingSeparator) {
  for (const KnownFolder folder : kAllKnownFolders) {
    const std::string path = system_.folders.KnownFolderPath(folder);
    if (path.empty()) continue;  // a folder the platform cannot give
    EXPECT_TRUE(system_.files.FolderExists(path)) << path;
    // Known folders are the opposite of the base and temporary folders: they must not end with a
    // separator.
    EXPECT_FALSE(IsSeparator(system_.files.Style(), path.back())) << path;
  }
}

TEST_F(SystemPlatformTest, DeletesAFolderTree) {
  temp_.Write("cache/GameData/a.js", "a");
  temp_.Write("cache/GameData/www/deep/b.js", "b");
  const std::string read_only = temp_.Write("cache/read-only.txt", "r");
  // Only the owner may read this file, yet the deletion below must still remove it along with the
  // rest of the tree.
  fs::permissions(read_only, fs::perms::owner_read);
  temp_.MakeFolder("cache/empty");
  temp_.Write("beside.txt", "k");

  // No check is given, and the path is made full first; beside.txt sits next to cache in the same
  // parent and must survive.
  system_.folder_trees.DeleteFolderTree(system_.files.FullPath(temp_.Path("cache")), {});
  EXPECT_FALSE(fs::exists(temp_.Path("cache")));
  EXPECT_TRUE(fs::exists(temp_.Path("beside.txt")));
}

TEST_F(SystemPlatformTest, DeletingAMissingFolderIsAFailure) {
  EXPECT_EQ(KindOf([&] { system_.folder_trees.DeleteFolderTree(temp_.Path("no-cache"), {}); }),
            errors::ErrorKind::kPathNotFound);
}

TEST_F(SystemPlatformTest, ARootIsNeverDeleted) {
  // The root of the temporary folder's path is "/" on posix and a drive root such as "C:\" on
  // Windows.
  const std::string root = fs::path(temp_.path()).root_path().string();
  ASSERT_NE(system_.folder_identities.OpenFolderAt(root), nullptr) << root;
  EXPECT_TRUE(system_.folder_identities.OpenFolderAt(root)->IsFileSystemRoot());
  // Refused before anything is opened for deletion, the check included.
  bool checked = false;
  EXPECT_EQ(KindOf([&] {
              system_.folder_trees.DeleteFolderTree(root, [&](OpenFolder&) {
                checked = true;
                // The check throws kPlatform, and the expected failure is kInvalidOperation, so
                // the failure kind alone shows whether the check was ever reached.
                throw errors::Error(errors::ErrorKind::kPlatform, "the check was reached");
              });
            }),
            errors::ErrorKind::kInvalidOperation);
  EXPECT_FALSE(checked);
}

// A test process is a desktop program: it has no package identity (posix
// answers as such a program on Windows 10 does) and so no application data.
TEST_F(SystemPlatformTest, ThisProcessHasNoPackageIdentity) {
  const MainThread main_thread;  // the Windows Runtime needs the apartment
  // The package function stays unbound until BindPackageFunction is called, and binding is
  // expected to succeed even though this process has no package.
  EXPECT_FALSE(system_.package_identity.PackageFunctionBound());
  system_.package_identity.BindPackageFunction();
  EXPECT_TRUE(system_.package_identity.PackageFunctionBound());

  // The block must come back holding exactly the 18 requested UTF-16 units, every one of them
  // zero.
  const std::unique_ptr<TextBlock> block = system_.package_identity.AllocateTextBlock(18);
  ASSERT_EQ(block->Size(), 18u);
  for (std::size_t i = 0; i < block->Size(); ++i) EXPECT_EQ(block->Data()[i], u'\0') << i;
  std::uint32_t length = 0;
  // Only the return code is checked here; the value written to length is not.
  EXPECT_EQ(system_.package_identity.CallPackageFunction(&length, *block), 15700);

  // Both folder getters are tried in turn; if either one returns a path instead of throwing, the
  // test fails.
  for (const bool cache : {true, false}) {
    try {
      const std::string path = cache ? system_.package_identity.LocalCacheFolderPath()
                                     : system_.package_identity.LocalFolderPath();
      ADD_FAILURE() << "an application-data folder without package identity: " << path;
    } catch (const errors::Error& error) {
      EXPECT_EQ(error.kind(), errors::ErrorKind::kPlatform) << error.what();
      EXPECT_LT(error.code(), 0) << error.what();  // a failure HRESULT
    }
  }
}

}  // namespace
}  // namespace platform
