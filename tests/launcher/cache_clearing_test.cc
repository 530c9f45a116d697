// Which cache folders the clean-up deletes, decided on the in-memory platform
// with the Windows rules: by what a folder is, never by how it is spelled.

#include "launcher/cache_clearing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/fake/call_log.h"
#include "platform/fake/file_tree.h"
#include "platform/fake/folder_identity.h"
#include "platform/fake/folders.h"
#include "platform/fake/tree_deletion.h"

namespace launcher {
namespace {

using errors::Error;
using errors::ErrorKind;
using platform::PathStyle;
using platform::fake::CallLog;
using platform::fake::FakeFileTree;
using platform::fake::FakeFolderIdentities;
using platform::fake::FakeFolders;
using platform::fake::FakeFolderTrees;

// The folders of a launcher at C:\Play\Title\Launcher that runs bin\Start.
const std::vector<std::string> kInstallation = {R"(C:\Play\Title)", R"(C:\Play\Title\Launcher)",
                                                R"(C:\Play\Title\Launcher\UserData)",
                                                R"(C:\Play\Title\bin)"};

class CacheClearingTest : public ::testing::Test {
 protected:
  CacheClearingTest() {
    for (const auto& [known, path] : folders_.known_folders) {
      // One known folder does not exist, and is passed over.
      if (known != platform::KnownFolder::kVideos) tree_.AddFolder(path);
    }
    tree_.AddFolder(*folders_.temporary_folder);
    for (const std::string& folder : kInstallation) tree_.AddFolder(folder);
    tree_.AddFolder(R"(C:\Elsewhere\victim)");
    tree_.AddFolder(R"(C:\Users\Ann\AppData\Local\Temp\real\Cache)");
    tree_.AddFolder(R"(D:\Cache)");
    tree_.AddFolder(R"(C:\Data\Cache)");
    tree_.AddFolder(R"(C:\Play\Title\Cache)");
    tree_.AddFolder(R"(C:\Users\Ann\AppData\Local\Vendor\Cache)");
    tree_.AddFolder(R"(C:\Users\Ann\AppData\Local\Packages\Title_abc\LocalCache)");
    tree_.AddFolder(R"(C:\Mounted\Volume)");
    tree_.MakeVolumeRoot(R"(C:\Mounted\Volume)");
    // Other names for folders that exist.
    tree_.AddLink(R"(C:\ProfileLink)", R"(C:\Users\Ann)");
    tree_.AddLink(R"(C:\UsersLink)", R"(C:\Users)");
    tree_.AddLink(R"(C:\Users\Ann\AppData\Local\Temp\evil)", R"(C:\Elsewhere)");
    tree_.AddLink(R"(C:\Users\Ann\AppData\Local\Temp\inside)",
                  R"(C:\Users\Ann\AppData\Local\Temp\real)");
    tree_.AddLink(R"(C:\Games)", R"(C:\Play)");
  }

  CacheDeletionCheck Check(const std::string& cache, std::optional<std::string> base) {
    return {cache, ProtectedFolders(folders_, kInstallation), std::move(base)};
  }

  // The refusal's message, or "" when the cache folder may be deleted.
  std::string Refusal(const CacheDeletionCheck& check) {
    try {
      RefuseUnsafeCacheFolder(identities_, check);
      return "";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation) << error.what();
      return error.what();
    }
  }

  CallLog log_;
  FakeFileTree tree_;
  FakeFolders folders_{log_};
  FakeFolderIdentities identities_{tree_, log_};
  FakeFolderTrees trees_{tree_, log_};
};

TEST_F(CacheClearingTest, RefusesEveryFolderThatIsNotTheCachesOwn) {
  const std::string temp = R"(C:\Users\Ann\AppData\Local\Temp\)";
  const std::string local = R"(C:\Users\Ann\AppData\Local)";
  struct Case {
    std::string cache;
    std::optional<std::string> base;
    const char* refusal;  // what the message says; "" when deleted
  };
  const Case cases[] = {
      // A relative CacheFolderPath must lead strictly below its base.
      {local + R"(\Vendor\Cache)", local, ""},
      {temp + R"(inside\Cache)", temp, ""},
      {local, local, "is or contains"},
      {temp, temp, "is or contains"},
      {local + R"(\Vendor\Cache)", R"(C:\Users\Ann\AppData\Roaming)", "does not lie below"},
      {temp + R"(evil\victim)", temp, "does not lie below"},
      {R"(C:\Data\Cache)", "", "base folder is unknown"},
      // A rooted one may lie anywhere that is no protected folder and holds none.
      {R"(D:\Cache)", std::nullopt, ""},
      {R"(C:\Play\Title\Cache)", std::nullopt, ""},
      {R"(C:\Users\Ann\AppData\Local\Packages\Title_abc\LocalCache)", std::nullopt, ""},
      {R"(C:\)", std::nullopt, "root"},
      {R"(C:\Mounted\Volume)", std::nullopt, "root"},
      {R"(C:\Users)", std::nullopt, R"(contains 'C:\Users\Ann)"},
      {R"(c:\users\ann)", std::nullopt, "is or contains"},
      {R"(C:\ProfileLink)", std::nullopt, R"(contains 'C:\Users\Ann)"},
      {R"(C:\UsersLink\Ann)", std::nullopt, R"(contains 'C:\Users\Ann)"},
      {R"(C:\Users\Ann\Documents)", std::nullopt, "Documents"},
      {R"(C:\Users\Ann\Saved Games)", std::nullopt, "Saved Games"},
      {R"(C:\Users\Public)", std::nullopt, "Public"},
      {R"(C:\ProgramData)", std::nullopt, "ProgramData"},
      {R"(C:\Games\Title)", std::nullopt, R"(contains 'C:\Play\Title')"},
      {R"(C:\Play\Title\Launcher)", std::nullopt, "Launcher"},
      {R"(C:\Play\Title\Launcher\UserData)", std::nullopt, "UserData"},
      {R"(C:\Play\Title\bin)", std::nullopt, "bin"},
  };
  for (const Case& c : cases) {
    const std::string refusal = Refusal(Check(c.cache, c.base));
    if (std::string(c.refusal).empty()) {
      EXPECT_EQ(refusal, "") << c.cache;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.cache << ": " << refusal;
      EXPECT_NE(refusal.find(c.cache), std::string::npos) << refusal;
    }
  }
}

TEST_F(CacheClearingTest, TheDeletionChecksTheFolderItOpens) {
  const std::string cache = R"(C:\Users\Ann\AppData\Local\Vendor\Cache)";
  const CacheDeletionCheck check = Check(cache, R"(C:\Users\Ann\AppData\Local)");
  tree_.AddFile(cache + R"(\GameData\a.js)");
  ASSERT_EQ(Refusal(check), "");
  // Between the check before the game and the deletion, the cache folder
  // becomes a link to the profile: the deletion refuses, and removes
  // nothing, not even the link.
  tree_.AddFile(R"(C:\Users\Ann\Documents\keep.txt)");
  tree_.AddLink(cache, R"(C:\Users\Ann)");
  try {
    ClearCacheFolder(identities_, trees_, check);
    ADD_FAILURE() << "the deletion went ahead";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation) << error.what();
  }
  EXPECT_TRUE(tree_.Exists(cache));
  EXPECT_TRUE(tree_.Exists(R"(C:\Users\Ann\Documents\keep.txt)"));

  // A link that leads to a folder of the cache's own loses the link alone.
  tree_.AddFolder(R"(C:\Users\Ann\AppData\Local\Vendor\Real\GameData)");
  tree_.AddLink(cache, R"(C:\Users\Ann\AppData\Local\Vendor\Real)");
  ClearCacheFolder(identities_, trees_, check);
  EXPECT_FALSE(tree_.Exists(cache));
  EXPECT_TRUE(tree_.Exists(R"(C:\Users\Ann\AppData\Local\Vendor\Real\GameData)"));
}

TEST(CacheClearingPosixTest, NamesInAnotherCaseAreOtherFolders) {
  CallLog log;
  FakeFileTree tree(PathStyle::kPosix);
  FakeFolders folders(log, PathStyle::kPosix);
  FakeFolderIdentities identities(tree, log);
  for (const auto& [known, path] : folders.known_folders) tree.AddFolder(path);
  tree.AddFolder("/home/Ann/cache");
  tree.AddFolder("/tmp/Vendor/Cache");
  const std::vector<std::string> protect = ProtectedFolders(folders, {});
  EXPECT_NO_THROW(RefuseUnsafeCacheFolder(identities, {"/home/Ann", protect, std::nullopt}));
  EXPECT_NO_THROW(RefuseUnsafeCacheFolder(identities, {"/tmp/Vendor/Cache", protect, "/tmp/"}));
  EXPECT_THROW(RefuseUnsafeCacheFolder(identities, {"/home", protect, std::nullopt}), Error);
  EXPECT_THROW(RefuseUnsafeCacheFolder(identities, {"/", protect, std::nullopt}), Error);
  EXPECT_THROW(RefuseUnsafeCacheFolder(identities, {"/tmp", protect, "/tmp/"}), Error);
}

}  // namespace
}  // namespace launcher
