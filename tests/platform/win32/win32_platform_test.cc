// What only the Windows layer does: folder links in a tree to delete, and the
// thread's last error around the package function.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::TempFolder;

// Makes a folder link; false where the system cannot make one that it then
// shows as a link (no privilege for links, or Wine, which reports success
// without showing the link afterwards).
bool FolderLink(const std::string& target, const std::string& link) {
  const std::wstring wide_link = fs::path(link).wstring();
  if (!::CreateSymbolicLinkW(wide_link.c_str(), fs::path(target).wstring().c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY)) {
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(wide_link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(Win32PlatformTest, FolderLinksAreRemovedAndNeverEntered) {
  TempFolder temp;
  temp.Write("target/kept.txt", "k");
  temp.Write("cache/GameData/a.js", "a");
  if (!FolderLink(temp.Path("target"), temp.Path("cache/GameData/link"))) {
    GTEST_SKIP() << "this system makes no folder links that it shows as links";
  }
  ASSERT_TRUE(FolderLink(temp.Path("target"), temp.Path("cache-link")));

  SystemPlatform().folder_trees.DeleteFolderTree(temp.Path("cache"), {});
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path("cache"))));
  EXPECT_TRUE(fs::exists(temp.Path("target/kept.txt")));

  SystemPlatform().folder_trees.DeleteFolderTree(temp.Path("cache-link") + "\\", {});
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path("cache-link"))));
  EXPECT_TRUE(fs::exists(temp.Path("target/kept.txt")));
}

TEST(Win32PlatformTest, ThePackageFunctionStartsFromAClearedLastError) {
  const Platform& system = SystemPlatform();
  system.package_identity.BindPackageFunction();
  std::uint32_t length = 0;
  const std::unique_ptr<TextBlock> block = system.package_identity.AllocateTextBlock(18);
  ::SetLastError(ERROR_INVALID_FUNCTION);
  system.package_identity.CallPackageFunction(&length, *block);
  EXPECT_NE(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

}  // namespace
}  // namespace platform
