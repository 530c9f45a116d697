// The clean-up end to end on Windows (under Wine): the real Launcher.exe
// with cache folders that name a protected folder in the ways Windows allows
// ("\\?\" and "\\.\" forms, 8.3 short names, letter case beyond ASCII, a
// link), and caches whose item names the path rules would change.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/handle.h"
#include "tests/e2e/installation.h"
#include "tests/support/host_links.h"
#include "tests/support/literal_path.h"
#include "tests/support/snapshot.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::ProgramRun;
using testing::e2e::ExpectOneErrorLine;
using testing::support::Literal;
using testing::support::MakeHostLink;
using testing::support::RemoveHostLink;
using testing::support::Snapshot;
using testing::support::Utf8;

// Lets u8 literals such as u8"Bín" be turned, through fs::path, into the UTF-8 text the manifest
// holds.
std::string Utf8(const char8_t* text) { return Utf8(fs::path(text)); }

class CleanupTest : public testing::e2e::InstallationTest {
 protected:
  void Install(const std::string& cache_folder, const std::string& exe_location = "Game") {
    json manifest = Manifest("--record");
    manifest["bootInfo"]["exeLocation"] = exe_location;
    manifest["config"]["cacheFolderPath"] = cache_folder;
    WriteManifest(manifest);
  }
};

TEST_F(CleanupTest, EveryNameOfAProtectedFolderIsRefusedBeforeTheGameStarts) {
  const std::string profile =
      platform::SystemPlatform().folders.KnownFolderPath(platform::KnownFolder::kUserProfile);
  ASSERT_FALSE(profile.empty());
  // A folder of the profile's own that the test watches.
  const fs::path sentinel =
      fs::path(profile) / ("launcher-sentinel-" + std::to_string(::GetCurrentProcessId()));
  fs::create_directories(sentinel);
  std::ofstream(sentinel / "keep.txt") << "keep";
  // The game's executable in a folder with a letter beyond ASCII.
  fs::create_directories(fs::path(root_) / u8"Bín");
  fs::copy_file(fs::path(root_) / GAME_BINARY, fs::path(root_) / u8"Bín" / GAME_BINARY);

  struct Case {
    std::string what;
    std::string cache;
    std::string exe_location = "Game";
  };
  std::vector<Case> cases = {
      {"the profile in \\\\?\\ form", "\\\\?\\" + profile},
      {"the profile in \\\\.\\ form", "\\\\.\\" + profile},
      {"the game root in \\\\?\\ form", "\\\\?\\" + root_},
      {"the game root in \\\\.\\ form", "\\\\.\\" + root_},
      {"the folder of the game in another case", Utf8(fs::path(root_) / u8"BÍN"),
       Utf8(u8"Bín/Game")},
      {"the save folder", launcher_folder_ + "\\UserData"},
  };
  // GetShortPathNameW returns the length without the terminator on success, or the needed size
  // when the buffer is too small. So 0 < length < MAX_PATH * 4 means success, and a result equal
  // to the long name means there is no 8.3 name.
  wchar_t short_root[MAX_PATH * 4];
  const DWORD length =
      ::GetShortPathNameW(fs::path(root_).wstring().c_str(), short_root, MAX_PATH * 4);
  if (length > 0 && length < MAX_PATH * 4 && fs::path(root_).wstring() != short_root) {
    cases.push_back({"the game root by its short name", Utf8(fs::path(short_root))});
  } else {
    ADD_FAILURE() << "the system gives no 8.3 short name for " << root_;
  }
  const fs::path alias = temp_.Path("alias");
  // The link case is added only when the host allows such a link.
  const bool linked = MakeHostLink(root_, alias);
  if (linked) cases.push_back({"the game root by a link", Utf8(alias)});

  // Gives the save folder a real file, so the save-folder case has something to lose.
  temp_.Write("Title/Launcher/UserData/save.txt", "keep");
  for (const Case& c : cases) {
    Install(c.cache, c.exe_location);
    // Taken after Install, so the new manifest in the root is not counted as a change.
    const std::map<std::string, std::string> root_before = Snapshot(root_);
    const ProgramRun run = RunLauncher();
    ExpectOneErrorLine(run, c.what);
    EXPECT_NE(run.errors.find("refusing to delete the cache folder"), std::string::npos)
        << c.what << ": " << run.errors;
    EXPECT_FALSE(GameStarted()) << c.what;
    EXPECT_EQ(Snapshot(root_), root_before) << c.what;
    EXPECT_TRUE(fs::exists(sentinel / "keep.txt")) << c.what;
  }
  if (linked) RemoveHostLink(alias);
  fs::remove_all(sentinel);
}

TEST_F(CleanupTest, NamesThatThePathRulesWouldChangeAndLongPathsAreDeleted) {
  const fs::path cache = cache_;
  // Win32 path rules strip a trailing dot or space and treat aux, CON and nul.txt as device names.
  // Each name is made both in the cache and in GameData.
  for (const char* name : {"trail.", "space ", "aux", "CON", "nul.txt"}) {
    for (const fs::path& folder : {cache, cache / "GameData"}) {
      // The handle closes at the end of each pass, so no file is held open during the run.
      const platform::win32::UniqueHandle file(::CreateFileW(Literal(folder / name).c_str(),
                                                             GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                             FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(file.valid()) << name;
    }
  }
  fs::path deep = cache / "GameData";
  // 40 levels of 31 characters add 1240 characters below GameData, well past MAX_PATH (260).
  for (int level = 0; level < 40; ++level) {
    deep /= std::string(30, 'd');
    ASSERT_TRUE(::CreateDirectoryW(Literal(deep).c_str(), nullptr));
  }
  Install(cache_);

  const ProgramRun run = RunLauncher();
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(GameEnded());
  // INVALID_FILE_ATTRIBUTES here means the cache folder no longer exists.
  EXPECT_EQ(::GetFileAttributesW(Literal(cache).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CleanupTest, HostLinksInTheCacheKeepTheirTargets) {
  temp_.Write("targets/folder/kept.txt", "keep");
  const std::string target_file = temp_.Write("targets/file.txt", "keep");
  const fs::path folder_link = temp_.Path("cache/GameData/folder-link");
  const fs::path file_link = temp_.Path("cache/file-link");
  if (!MakeHostLink(temp_.Path("targets/folder"), folder_link) ||
      !MakeHostLink(target_file, file_link)) {
    GTEST_SKIP() << "no host links here (not Wine)";
  }
  const std::map<std::string, std::string> targets = Snapshot(temp_.Path("targets"));
  Install(cache_);

  // Wine cannot remove such a link without deleting what it leads to: the
  // links stay, and the run ends with the failure.
  const ProgramRun run = RunLauncher();
  // The run fails, yet the game still started and ended before the clean-up.
  ExpectOneErrorLine(run, "host links");
  EXPECT_TRUE(GameEnded());
  EXPECT_EQ(Snapshot(temp_.Path("targets")), targets);
  // The run leaves the links in place, so the test removes them itself.
  RemoveHostLink(folder_link);
  RemoveHostLink(file_link);
}

}  // namespace
