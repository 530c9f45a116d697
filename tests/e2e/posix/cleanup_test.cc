// The clean-up end to end on posix: the real launcher with manifests and
// folders set up as a hostile manifest or a second process would. In every
// case a sentinel tree outside the cache must stay as it was.

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/installation.h"
#include "tests/support/bind_mount.h"
#include "tests/support/deep_tree.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/snapshot.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::ProgramRun;
using testing::e2e::ExpectOneErrorLine;
using testing::e2e::WriteFile;
using testing::support::BindMount;
using testing::support::MakeDeepTree;
using testing::support::ScopedVariable;
using testing::support::Snapshot;

// HOME and TMPDIR point into the temporary folder, and XDG_CONFIG_HOME and XDG_DATA_HOME are
// unset, so the folders the launcher protects are ones the test owns. Members are built in
// declaration order, so home_ and tmp_ exist before the variables that name them.
class CleanupTest : public testing::e2e::InstallationTest {
 protected:
  // The user's folders of these runs, below the temporary folder: the
  // launcher protects them, and the test watches them.
  CleanupTest()
      : home_(temp_.MakeFolder("home")),
        tmp_(temp_.MakeFolder("tmp")),
        home_variable_("HOME", home_),
        tmp_variable_("TMPDIR", tmp_),
        config_variable_("XDG_CONFIG_HOME", std::nullopt),
        data_variable_("XDG_DATA_HOME", std::nullopt) {
    temp_.Write("home/keep.txt", "keep");
    temp_.Write("home/Docs/keep.txt", "keep");
    // With XDG_CONFIG_HOME unset, ~/.config/user-dirs.dirs is the standard place that names
    // $HOME/Docs as the documents folder, which the "documents folder" case relies on.
    temp_.Write("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    temp_.Write("tmp/keep.txt", "keep");
    temp_.Write("elsewhere/victim/keep.txt", "keep");
    temp_.Write("Title/Launcher/UserData/save.txt", "keep");
    // A second copy of the game in Title/bin lets a case start the game from bin, making bin the
    // folder of the game's executable.
    fs::create_directories(root_ + "/bin");
    fs::copy_file(root_ + "/" + GAME_BINARY, root_ + "/bin/" + GAME_BINARY);
  }

  // Writes the manifest with `config` merged into the usual one.
  void Install(const json& config, const std::string& exe_location = GAME_BINARY) {
    json manifest = Manifest("--record");
    manifest["bootInfo"]["exeLocation"] = exe_location;
    // Run({}) passes a null json, which this check skips, leaving the usual config. An object
    // replaces only the keys it names, so autoClearCache stays true.
    if (config.is_object()) manifest["config"].update(config);
    WriteManifest(manifest);
  }

  ProgramRun Run(const json& config) {
    Install(config);
    return RunLauncher();
  }

  const std::string home_;
  const std::string tmp_;
  const ScopedVariable home_variable_;
  const ScopedVariable tmp_variable_;
  const ScopedVariable config_variable_;
  const ScopedVariable data_variable_;
};

TEST_F(CleanupTest, ACacheFolderThatIsNotTheCachesOwnIsRefusedBeforeTheGameStarts) {
  struct Case {
    const char* what;
    json config;
    std::string watched;  // a folder the run must leave as it was
    const char* exe_location = GAME_BINARY;
    const char* says = "refusing to delete the cache folder";
  };
  // With cacheFolderBase 0 the cases expect paths to be taken relative to the temporary folder (an
  // empty path names tmp_ itself), so evil/victim leads out through this link to elsewhere/victim.
  fs::create_directory_symlink(temp_.Path("elsewhere"), tmp_ + "/evil");
  fs::create_directory_symlink(home_, temp_.Path("home-link"));
  // parent-link leads to the temporary folder, so parent-link/Title is the game root under another
  // name.
  fs::create_directory_symlink(temp_.path(), temp_.Path("parent-link"));
  const std::vector<Case> cases = {
      {"a link on the way out of the base",
       {{"cacheFolderBase", 0}, {"cacheFolderPath", "evil/victim"}},
       temp_.Path("elsewhere")},
      {"the home through /proc/self/root", {{"cacheFolderPath", "/proc/self/root" + home_}}, home_},
      {"the home named by a link", {{"cacheFolderPath", temp_.Path("home-link")}}, home_},
      {"a folder that holds the home", {{"cacheFolderPath", temp_.path()}}, home_},
      {"the game root through a linked parent",
       {{"cacheFolderPath", temp_.Path("parent-link/Title")}},
       root_},
      {"the documents folder", {{"cacheFolderPath", home_ + "/Docs"}}, home_},
      {"the save folder", {{"cacheFolderPath", launcher_folder_ + "/UserData"}}, root_},
      {"the folder of the game's executable",
       {{"cacheFolderPath", root_ + "/bin"}},
       root_,
       "bin/" GAME_BINARY},
      {"the temporary folder", {{"cacheFolderBase", 0}, {"cacheFolderPath", ""}}, tmp_},
      {"the root", {{"cacheFolderPath", "/"}}, home_},
      {"a NUL",
       {{"cacheFolderBase", 0}, {"cacheFolderPath", std::string(1, '\0')}},
       tmp_,
       GAME_BINARY,
       "NUL"},
  };
  // The ".running" file is never removed between cases, so if one case starts the game, every
  // later GameStarted check fails as well.
  for (const Case& c : cases) {
    Install(c.config, c.exe_location);
    // Taken after Install, so writing the manifest into the game root does not count as a change.
    const std::map<std::string, std::string> before = Snapshot(c.watched);
    const ProgramRun run = RunLauncher();
    ExpectOneErrorLine(run, c.what);
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_FALSE(GameStarted()) << c.what;
    EXPECT_EQ(Snapshot(c.watched), before) << c.what;
    EXPECT_TRUE(fs::exists(temp_.Path("cache/GameData/www/a.js"))) << c.what;
  }
}

TEST_F(CleanupTest, AnotherMountIsNeitherTheCacheNorEnteredFromIt) {
  const std::map<std::string, std::string> before = Snapshot(home_);
  {
    temp_.MakeFolder("mounted-cache");
    const BindMount mount(home_, temp_.Path("mounted-cache"));
    // If the first mount fails, the skip ends the whole test, and the second block never runs.
    if (!mount.mounted()) GTEST_SKIP() << "bind mounts need root";
    const ProgramRun run = Run({{"cacheFolderPath", temp_.Path("mounted-cache")}});
    ExpectOneErrorLine(run, "a bind mount as the cache");
    EXPECT_NE(run.errors.find("root of a file system"), std::string::npos) << run.errors;
    EXPECT_FALSE(GameStarted());
  }
  {
    // The game runs (nothing tells the mount apart before the walk); the
    // walk does not enter it, and the run fails at its end.
    temp_.MakeFolder("cache/GameData/mounted");
    // Not checked for success: the first mount already showed that mounts work here.
    const BindMount mount(home_, temp_.Path("cache/GameData/mounted"));
    const ProgramRun run = Run({});
    ExpectOneErrorLine(run, "a bind mount inside the cache");
    EXPECT_NE(run.errors.find("another file system"), std::string::npos) << run.errors;
    EXPECT_TRUE(GameEnded());
    // The walk deletes the rest of the cache and reports the mount only at its end.
    EXPECT_FALSE(fs::exists(temp_.Path("cache/GameData/www")));
  }
  // Checked once both mounts are gone: neither run deleted anything in the home through a mount.
  EXPECT_EQ(Snapshot(home_), before);
}

// A second process swaps the cache's folders for links to the home while the
// launcher runs, and so while it deletes.
TEST_F(CleanupTest, FoldersSwappedForLinksWhileTheCleanUpRunsAreNotFollowed) {
  // 30 folder and link pairs, 40 files each, widen the window in which a swap lands during the
  // deletion walk.
  constexpr int kFolders = 30;
  for (int i = 0; i < kFolders; ++i) {
    for (int j = 0; j < 40; ++j) {
      temp_.Write("cache/d" + std::to_string(i) + "/f" + std::to_string(j), "cache");
    }
    fs::create_directory_symlink(home_, cache_ + "/l" + std::to_string(i));
  }
  const std::map<std::string, std::string> before = Snapshot(home_);
  std::atomic<bool> stop{false};
  std::thread second_process([&] {
    // RENAME_EXCHANGE swaps folder and link atomically, so each name flips between a real folder
    // and a link to the home on every pass. Its result is ignored, since the swap fails once a
    // name is deleted.
    while (!stop) {
      for (int i = 0; i < kFolders; ++i) {
        const std::string folder = cache_ + "/d" + std::to_string(i);
        const std::string link = cache_ + "/l" + std::to_string(i);
        ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      }
    }
  });
  const ProgramRun run = Run({});
  stop = true;
  second_process.join();
  // The exit status is not checked. The run may end in an error; only the game's end and an
  // unchanged home are required.
  EXPECT_TRUE(GameEnded()) << run.errors;
  EXPECT_EQ(Snapshot(home_), before);
}

TEST_F(CleanupTest, ACacheWithLinksAndDeepFoldersIsDeletedCompletely) {
  const std::string target_file = temp_.Write("targets/file.txt", "target");
  temp_.Write("targets/folder/kept.txt", "target");
  fs::create_symlink(target_file, temp_.Path("cache/GameData/file-link"));
  fs::create_directory_symlink(temp_.Path("targets/folder"),
                               temp_.Path("cache/GameData/folder-link"));
  fs::create_symlink(temp_.Path("nowhere"), temp_.Path("cache/dangling-link"));
  // Each level adds 101 characters (a 100-character name plus a separator). With PATH_MAX 4096
  // that gives 8192/101 = 81 levels and 8181 characters, about twice PATH_MAX.
  ASSERT_TRUE(MakeDeepTree(cache_, std::string(100, 'x'), 2 * PATH_MAX / 101));
  const std::map<std::string, std::string> targets = Snapshot(temp_.Path("targets"));

  const ProgramRun run = Run({});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(GameEnded());
  // symlink_status also counts a link left where the cache was.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache_)));
  EXPECT_EQ(Snapshot(temp_.Path("targets")), targets);
}

}  // namespace
