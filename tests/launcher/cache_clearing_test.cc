// Which cache folders the clean-up deletes, decided on the in-memory platform
// with the Windows rules: by what a folder is, never by how it is spelled.

#include "launcher/cache_clearing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/fake/fake_platform.h"

namespace launcher {
namespace {

using errors::Error;
using errors::ErrorKind;
using platform::PathStyle;
using platform::fake::FakePlatform;

// The folders of a launcher at C:\Play\Title\Launcher that runs bin\Start.
const std::vector<std::string> kInstallation = {R"(C:\Play\Title)", R"(C:\Play\Title\Launcher)",
                                                R"(C:\Play\Title\Launcher\UserData)",
                                                R"(C:\Play\Title\bin)"};

class CacheClearingTest : public ::testing::Test {
 protected:
  CacheClearingTest() {
    for (const auto& [known, path] : platform_.known_folders) {
      // One known folder does not exist, and is passed over.
      if (known != platform::KnownFolder::kVideos) platform_.AddFolder(path);
    }
    platform_.AddFolder(*platform_.temporary_folder);
    for (const std::string& folder : kInstallation) platform_.AddFolder(folder);
    platform_.AddFolder(R"(C:\Elsewhere\victim)");
    platform_.AddFolder(R"(C:\Users\Ann\AppData\Local\Temp\real\Cache)");
    platform_.AddFolder(R"(D:\Cache)");
    platform_.AddFolder(R"(C:\Data\Cache)");
    platform_.AddFolder(R"(C:\Play\Title\Cache)");
    platform_.AddFolder(R"(C:\Users\Ann\AppData\Local\Vendor\Cache)");
    platform_.AddFolder(R"(C:\Users\Ann\AppData\Local\Packages\Title_abc\LocalCache)");
    platform_.AddFolder(R"(C:\Mounted\Volume)");
    platform_.MakeVolumeRoot(R"(C:\Mounted\Volume)");
    // Other names for folders that exist.
    platform_.AddLink(R"(C:\ProfileLink)", R"(C:\Users\Ann)");
    platform_.AddLink(R"(C:\UsersLink)", R"(C:\Users)");
    platform_.AddLink(R"(C:\Users\Ann\AppData\Local\Temp\evil)", R"(C:\Elsewhere)");
    platform_.AddLink(R"(C:\Users\Ann\AppData\Local\Temp\inside)",
                      R"(C:\Users\Ann\AppData\Local\Temp\real)");
    platform_.AddLink(R"(C:\Games)", R"(C:\Play)");
  }

  CacheDeletionCheck Check(const std::string& cache, std::optional<std::string> base) {
    return {cache, ProtectedFolders(platform_, kInstallation), std::move(base)};
  }

  // The refusal's message, or "" when the cache folder may be deleted.
  std::string Refusal(const CacheDeletionCheck& check) {
    try {
      RefuseUnsafeCacheFolder(platform_, check);
      return "";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation) << error.what();
      return error.what();
    }
  }

  FakePlatform platform_;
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
  platform_.AddFile(cache + R"(\GameData\a.js)");
  ASSERT_EQ(Refusal(check), "");
  // Between the check before the game and the deletion, the cache folder
  // becomes a link to the profile: the deletion refuses, and removes
  // nothing, not even the link.
  platform_.AddFile(R"(C:\Users\Ann\Documents\keep.txt)");
  platform_.AddLink(cache, R"(C:\Users\Ann)");
  try {
    ClearCacheFolder(platform_, platform_, check);
    ADD_FAILURE() << "the deletion went ahead";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation) << error.what();
  }
  EXPECT_TRUE(platform_.Exists(cache));
  EXPECT_TRUE(platform_.Exists(R"(C:\Users\Ann\Documents\keep.txt)"));

  // A link that leads to a folder of the cache's own loses the link alone.
  platform_.AddFolder(R"(C:\Users\Ann\AppData\Local\Vendor\Real\GameData)");
  platform_.AddLink(cache, R"(C:\Users\Ann\AppData\Local\Vendor\Real)");
  ClearCacheFolder(platform_, platform_, check);
  EXPECT_FALSE(platform_.Exists(cache));
  EXPECT_TRUE(platform_.Exists(R"(C:\Users\Ann\AppData\Local\Vendor\Real\GameData)"));
}

TEST(CacheClearingPosixTest, NamesInAnotherCaseAreOtherFolders) {
  FakePlatform platform(PathStyle::kPosix);
  for (const auto& [known, path] : platform.known_folders) platform.AddFolder(path);
  platform.AddFolder("/home/Ann/cache");
  platform.AddFolder("/tmp/Vendor/Cache");
  const std::vector<std::string> protect = ProtectedFolders(platform, {});
  EXPECT_NO_THROW(RefuseUnsafeCacheFolder(platform, {"/home/Ann", protect, std::nullopt}));
  EXPECT_NO_THROW(RefuseUnsafeCacheFolder(platform, {"/tmp/Vendor/Cache", protect, "/tmp/"}));
  EXPECT_THROW(RefuseUnsafeCacheFolder(platform, {"/home", protect, std::nullopt}), Error);
  EXPECT_THROW(RefuseUnsafeCacheFolder(platform, {"/", protect, std::nullopt}), Error);
  EXPECT_THROW(RefuseUnsafeCacheFolder(platform, {"/tmp", protect, "/tmp/"}), Error);
}

}  // namespace
}  // namespace launcher
