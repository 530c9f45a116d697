// The Windows deletion and folder identities against the names Windows gives
// one folder ("\\?\" and "\\.\" forms, 8.3 short names, letter case beyond
// ASCII, links), names that its path rules would change, and trees longer
// than MAX_PATH. Runs under Wine; what Wine cannot do is skipped, naming why.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/platform.h"
#include "platform/win32/handle.h"
#include "tests/support/error_kind.h"
#include "tests/support/host_links.h"
#include "tests/support/literal_path.h"
#include "tests/support/snapshot.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::KindOf;
using testing::support::Literal;
using testing::support::MakeHostLink;
using testing::support::RemoveHostLink;
using testing::support::Snapshot;
using testing::support::TempFolder;
using testing::support::Utf8;

void WriteLiteral(const fs::path& path) {
  // CREATE_NEW fails when anything is already at the path; the handle closes when file goes out of
  // scope, leaving an empty file behind.
  const platform::win32::UniqueHandle file(::CreateFileW(Literal(path).c_str(), GENERIC_WRITE, 0,
                                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                                         nullptr));
  // An ASSERT inside a helper ends only the helper, so the calling test carries on after a failure
  // here.
  ASSERT_TRUE(file.valid()) << Utf8(path);
}

void MakeLiteralFolder(const fs::path& path) {
  ASSERT_TRUE(::CreateDirectoryW(Literal(path).c_str(), nullptr)) << Utf8(path);
}

bool ExistsLiteral(const fs::path& path) {
  // This is true for a file or a folder alike, since it only checks whether attributes can be
  // read.
  return ::GetFileAttributesW(Literal(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Win32HostileTreeTest : public ::testing::Test {
 protected:
  const Platform& system_ = SystemPlatform();
  TempFolder temp_;
};

TEST_F(Win32HostileTreeTest, OneFolderHasOneIdentityHoweverItIsNamed) {
  // The accented í and the long name mean the folder can have an 8.3 short name, and the
  // upper-case Í spelling below tests letter case beyond ASCII.
  const fs::path real = fs::path(temp_.path()) / u8"Títle-With-A-Long-Name";
  fs::create_directories(real / "inner");
  const std::unique_ptr<OpenFolder> folder = system_.folder_identities.OpenFolderAt(Utf8(real));
  ASSERT_NE(folder, nullptr);

  // The same folder is named with a trailing separator, in the "\\?\" and "\\.\" forms, through
  // inner\.. and in upper case.
  std::vector<std::string> names = {Utf8(real) + "\\", "\\\\?\\" + Utf8(real),
                                    "\\\\.\\" + Utf8(real), Utf8(real / "inner" / ".."),
                                    Utf8(fs::path(temp_.path()) / u8"TÍTLE-WITH-A-LONG-NAME")};
  wchar_t short_name[MAX_PATH * 4];
  const DWORD length = ::GetShortPathNameW(real.wstring().c_str(), short_name, MAX_PATH * 4);
  // A length of 0 means the call failed, a length at or above the buffer size means the buffer was
  // too small, and a result equal to the long name means there is no short name; all three fail
  // the test rather than skip it.
  if (length > 0 && length < MAX_PATH * 4 && real.wstring() != short_name) {
    names.push_back(Utf8(fs::path(short_name)));
  } else {
    ADD_FAILURE() << "the system gives no 8.3 short name for " << Utf8(real);
  }
  const fs::path link = fs::path(temp_.path()) / "link";
  // The link is tried only when MakeHostLink succeeds, and it is removed at the end of the test.
  const bool linked = MakeHostLink(real, link);
  if (linked) names.push_back(Utf8(link));
  for (const std::string& name : names) {
    const std::unique_ptr<OpenFolder> other = system_.folder_identities.OpenFolderAt(name);
    ASSERT_NE(other, nullptr) << name;
    EXPECT_EQ(other->Identity(), folder->Identity()) << name;
  }
  // The parent has a different identity, and a missing path or a file gives no OpenFolder at all.
  EXPECT_NE(system_.folder_identities.OpenFolderAt(temp_.path())->Identity(), folder->Identity());
  EXPECT_EQ(system_.folder_identities.OpenFolderAt(temp_.Path("missing")), nullptr);
  EXPECT_EQ(system_.folder_identities.OpenFolderAt(temp_.Write("file.txt", "x")), nullptr);

  // The real parents lead up to the drive's root, which is a root.
  EXPECT_EQ(folder->OpenParent()->Identity(),
            system_.folder_identities.OpenFolderAt(temp_.path())->Identity());
  std::unique_ptr<OpenFolder> up = folder->OpenParent();
  int steps = 0;
  // The walk climbs until OpenParent returns null, allowing at most 100 steps, and the last folder
  // reached must be a root.
  while (std::unique_ptr<OpenFolder> parent = up->OpenParent()) {
    up = std::move(parent);
    ASSERT_LT(++steps, 100);
  }
  EXPECT_TRUE(up->IsFileSystemRoot());
  EXPECT_FALSE(folder->IsFileSystemRoot());
  if (linked) RemoveHostLink(link);
}

TEST_F(Win32HostileTreeTest, NamesThatThePathRulesWouldChangeAreDeleted) {
  const fs::path cache = temp_.MakeFolder("cache");
  MakeLiteralFolder(cache / "GameData");
  MakeLiteralFolder(cache / "dots.");
  // Each name is one the Win32 path rules would alter (a trailing dot or space) or a reserved
  // device name, so every one must be created and removed in its literal form.
  for (const char* name : {"trail.", "space ", "aux", "CON", "nul.txt", "a.b. ."}) {
    WriteLiteral(cache / name);
    WriteLiteral(cache / "GameData" / name);
    WriteLiteral(cache / "dots." / name);
  }
  // This confirms that a trailing-dot file really exists inside a trailing-dot folder before
  // deletion starts.
  ASSERT_TRUE(ExistsLiteral(cache / "dots." / "trail."));

  // The deletion is given the ordinary path, not a literal one.
  system_.folder_trees.DeleteFolderTree(temp_.Path("cache"), {});
  EXPECT_FALSE(ExistsLiteral(cache));
}

TEST_F(Win32HostileTreeTest, TreesLongerThanMaxPathAreDeleted) {
  fs::path deep = temp_.MakeFolder("cache");
  // Sixty levels of 40 characters each, plus separators, make a path well over 2400 characters
  // long, far beyond MAX_PATH.
  for (int level = 0; level < 60; ++level) {
    deep /= std::string(40, 'd');
    MakeLiteralFolder(deep);
  }
  WriteLiteral(deep / "f");

  system_.folder_trees.DeleteFolderTree(temp_.Path("cache"), {});
  EXPECT_FALSE(ExistsLiteral(temp_.Path("cache")));
}

TEST_F(Win32HostileTreeTest, HostLinksAreNeitherEnteredNorFollowedToTheirTargets) {
  temp_.Write("targets/folder/kept.txt", "keep");
  const std::string target_file = temp_.Write("targets/file.txt", "keep");
  temp_.Write("cache/GameData/a.js", "a");
  const fs::path folder_link = temp_.Path("cache/GameData/folder-link");
  const fs::path file_link = temp_.Path("cache/file-link");
  if (!MakeHostLink(temp_.Path("targets/folder"), folder_link) ||
      !MakeHostLink(target_file, file_link)) {
    GTEST_SKIP() << "no host links here (not Wine)";
  }
  // The targets are snapshotted so they can be compared byte for byte after each deletion attempt.
  const auto targets = Snapshot(temp_.Path("targets"));

  // Wine opens what a host link leads to and deletes that, whatever flags it
  // is given: such a link stays, as a failure, and its target is kept.
  EXPECT_EQ(KindOf([&] { system_.folder_trees.DeleteFolderTree(temp_.Path("cache"), {}); }),
            errors::ErrorKind::kAccessDenied);
  EXPECT_EQ(Snapshot(temp_.Path("targets")), targets);
  // The ordinary file inside the cache is removed even though the deletion as a whole fails.
  EXPECT_FALSE(fs::exists(temp_.Path("cache/GameData/a.js")));

  // A cache folder that is itself such a link is refused the same way.
  RemoveHostLink(folder_link);
  RemoveHostLink(file_link);
  const fs::path cache_link = temp_.Path("cache-link");
  ASSERT_TRUE(MakeHostLink(temp_.Path("targets/folder"), cache_link));
  EXPECT_EQ(KindOf([&] { system_.folder_trees.DeleteFolderTree(cache_link.string(), {}); }),
            errors::ErrorKind::kAccessDenied);
  EXPECT_EQ(Snapshot(temp_.Path("targets")), targets);
  RemoveHostLink(cache_link);
}

}  // namespace
}  // namespace platform
