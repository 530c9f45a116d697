// What only the posix layer does: links, permissions, the XDG and TMPDIR
// rules.

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "errors/error.h"
#include "platform/platform.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::support::ScopedVariable;
using testing::support::TempFolder;

// system_ is the host's real platform, so these tests act on real files and real environment
// variables, each inside its own TempFolder.
class PosixPlatformTest : public ::testing::Test {
 protected:
  const Platform& system_ = SystemPlatform();
  TempFolder temp_;
};

TEST_F(PosixPlatformTest, LinksAreRemovedAndNeverFollowed) {
  temp_.Write("target/folder/kept.txt", "k");
  const std::string kept_file = temp_.Write("target/file.txt", "k");
  temp_.Write("cache/GameData/a.js", "a");
  // Links of three kinds sit inside the cache: to a folder with content, to a file, and to
  // nothing. A fourth link, outside the cache, names the target folder.
  fs::create_directory_symlink(temp_.Path("target/folder"),
                               temp_.Path("cache/GameData/folder-link"));
  fs::create_symlink(kept_file, temp_.Path("cache/file-link"));
  fs::create_symlink(temp_.Path("nowhere"), temp_.Path("cache/dangling-link"));
  fs::create_directory_symlink(temp_.Path("target"), temp_.Path("cache-link"));

  system_.folder_trees.DeleteFolderTree(temp_.Path("cache"), {});
  // symlink_status looks at the name itself without following it, so a link left in place of the
  // cache would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp_.Path("cache"))));
  // The link targets survive, which shows the links were removed rather than followed.
  EXPECT_TRUE(fs::exists(temp_.Path("target/folder/kept.txt")));
  EXPECT_TRUE(fs::exists(kept_file));

  // A cache folder that is itself a link: only the link goes, also when the
  // path ends in a separator.
  system_.folder_trees.DeleteFolderTree(temp_.Path("cache-link") + "/", {});
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp_.Path("cache-link"))));
  EXPECT_TRUE(fs::exists(temp_.Path("target/folder/kept.txt")));
}

// Runs `action` as an unprivileged user: in a child process when this one
// runs as root, who may delete anything. Returns the child's exit status.
int RunUnprivileged(const std::function<int()>& action) {
  // Without root the action runs in this process. As root the process forks, and the child drops
  // to user and group 65534 before running it.
  if (::geteuid() != 0) return action();
  const pid_t child = ::fork();
  if (child == 0) {
    // Exit 100 marks a failed drop, so the parent never takes a run still as root for an
    // unprivileged one.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(action());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives 101, which is distinct from the 0, 1 and 2 the action returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(PosixPlatformTest, AnUndeletableItemDoesNotStopTheWalk) {
  const std::string owned = temp_.MakeFolder("owned");
  temp_.Write("owned/cache/a.txt", "a");
  temp_.Write("owned/cache/locked/inside.txt", "i");
  temp_.Write("owned/cache/z/b.txt", "b");
  // Everything under owned is handed to 65534 so the unprivileged child owns it. lchown changes a
  // link itself rather than its target.
  for (const auto& entry : fs::recursive_directory_iterator(owned)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chown(owned.c_str(), 65534, 65534), 0);
  // locked loses its write bits, so inside.txt cannot be unlinked while a.txt and z can.
  fs::permissions(temp_.Path("owned/cache/locked"),
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  const std::string cache = temp_.Path("owned/cache");
  // The child returns 0 only when the deletion throws access denied naming inside.txt. The checks
  // after it show that the other items were still removed.
  const int outcome = RunUnprivileged([&] {
    try {
      SystemPlatform().folder_trees.DeleteFolderTree(cache, {});
      return 1;
    } catch (const errors::Error& error) {
      const bool names_it = std::string(error.what()).find("inside.txt") != std::string::npos;
      return error.kind() == errors::ErrorKind::kAccessDenied && names_it ? 0 : 2;
    }
  });
  EXPECT_EQ(outcome, 0) << "1: no error; 2: another error than access denied on inside.txt";
  EXPECT_FALSE(fs::exists(temp_.Path("owned/cache/a.txt")));
  EXPECT_FALSE(fs::exists(temp_.Path("owned/cache/z")));
  EXPECT_TRUE(fs::exists(temp_.Path("owned/cache/locked/inside.txt")));
  // Restores write access so the temporary folder can be cleaned up.
  fs::permissions(temp_.Path("owned/cache/locked"), fs::perms::owner_all);
}

// HOME is set for the whole test, and each inner block sets the XDG variables only for its own
// scope.
TEST_F(PosixPlatformTest, KnownFoldersFollowTheXdgRules) {
  const std::string home = temp_.MakeFolder("home");
  const std::string config = temp_.MakeFolder("config");
  temp_.MakeFolder("home/.local/share");
  const ScopedVariable home_variable("HOME", home);
  {
    const ScopedVariable config_variable("XDG_CONFIG_HOME", config + "/");
    const ScopedVariable data_variable("XDG_DATA_HOME", std::nullopt);
    // The trailing separator given in XDG_CONFIG_HOME is dropped from the result. With
    // XDG_DATA_HOME unset, the local folder falls back to HOME plus /.local/share, which is made
    // above so that it exists.
    EXPECT_EQ(system_.folders.KnownFolderPath(KnownFolder::kRoamingAppData), config);
    EXPECT_EQ(system_.folders.KnownFolderPath(KnownFolder::kLocalAppData), home + "/.local/share");
  }
  {
    // A relative value is no value; a folder that does not exist gives "".
    const ScopedVariable config_variable("XDG_CONFIG_HOME", "relative/config");
    const ScopedVariable data_variable("XDG_DATA_HOME", temp_.Path("missing"));
    EXPECT_EQ(system_.folders.KnownFolderPath(KnownFolder::kRoamingAppData), "");
    EXPECT_EQ(system_.folders.KnownFolderPath(KnownFolder::kLocalAppData), "");
  }
  EXPECT_EQ(system_.folders.KnownFolderPath(KnownFolder::kUserProfile), home);
  // The common folder is the fixed /var/lib, whatever the environment holds.
  EXPECT_EQ(system_.folders.KnownFolderPath(KnownFolder::kCommonAppData), "/var/lib");
}

TEST_F(PosixPlatformTest, UserFoldersFollowTheUserDirsRules) {
  const std::string home = temp_.MakeFolder("home");
  const std::string config = temp_.MakeFolder("config");
  const std::string music = temp_.MakeFolder("music");
  const std::string state = temp_.MakeFolder("state");
  // Only these folders exist under home, so any entry resolving elsewhere under home would be
  // missing.
  for (const char* folder : {"Docs", "My\"Pics", "Second", "Desktop", ".cache", "Videos"}) {
    temp_.MakeFolder(std::string("home/") + folder);
  }
  // The file mixes accepted and refused forms: $HOME prefixes, an absolute path, spaces around the
  // name and the equals sign, an escaped quote, an unquoted value, a repeated key, and a $HOMEWORK
  // prefix that must not be read as $HOME.
  temp_.Write("config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
              "  XDG_MUSIC_DIR = \"" +
                  music +
                  "\"\n"
                  "XDG_PICTURES_DIR=\"$HOME/My\\\"Pics\"\n"
                  "XDG_VIDEOS_DIR=Videos\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/First\"\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/Second\"\n"
                  "XDG_TEMPLATES_DIR=\"$HOMEWORK/Templates\"\n");
  const ScopedVariable home_variable("HOME", home);
  const ScopedVariable config_variable("XDG_CONFIG_HOME", config);
  // With XDG_CACHE_HOME unset, the cache folder falls back to HOME plus /.cache, made above.
  const ScopedVariable cache_variable("XDG_CACHE_HOME", std::nullopt);
  const ScopedVariable state_variable("XDG_STATE_HOME", state);
  struct Case {
    KnownFolder folder;
    std::string path;
  };
  // Public and SavedGames have no line in the file, and the Templates value starts with $HOMEWORK
  // rather than $HOME, so all three come out empty.
  const Case cases[] = {
      {KnownFolder::kDocuments, home + "/Docs"},
      {KnownFolder::kMusic, music},
      {KnownFolder::kPictures, home + "/My\"Pics"},
      {KnownFolder::kVideos, ""},                   // neither "$HOME/..." nor absolute
      {KnownFolder::kDownloads, home + "/Second"},  // the last line counts
      {KnownFolder::kTemplates, ""},
      {KnownFolder::kDesktop, home + "/Desktop"},  // the one with a default
      {KnownFolder::kPublic, ""},
      {KnownFolder::kSavedGames, ""},
      {KnownFolder::kUserCache, home + "/.cache"},
      {KnownFolder::kUserState, state},
  };
  for (const Case& c : cases) {
    // The enum is cast to int only so a failing case can be printed.
    EXPECT_EQ(system_.folders.KnownFolderPath(c.folder), c.path) << static_cast<int>(c.folder);
  }
}

TEST_F(PosixPlatformTest, TheTemporaryFolderEndsInOneSeparator) {
  {
    // //sub/../ collapses to the folder followed by a single slash.
    const ScopedVariable variable("TMPDIR", temp_.path() + "//sub/../");
    EXPECT_EQ(system_.folders.TemporaryFolder(), temp_.path() + "/");
  }
  {
    const ScopedVariable variable("TMPDIR", temp_.path());
    // A folder given without a separator gains one.
    EXPECT_EQ(system_.folders.TemporaryFolder(), temp_.path() + "/");
  }
  {
    const ScopedVariable variable("TMPDIR", std::nullopt);
    // With TMPDIR unset, the fallback is /tmp/, also ending in a separator.
    EXPECT_EQ(system_.folders.TemporaryFolder(), "/tmp/");
  }
}

TEST_F(PosixPlatformTest, TheBaseFolderHoldsTheRunningExecutable) {
  // The executable's path comes from /proc/self/exe, and the base folder is that path up to and
  // including its last slash.
  const std::string image = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(system_.folders.BaseFolder(), image.substr(0, image.rfind('/') + 1));
  // Posix executables carry no extension, so this is empty.
  EXPECT_EQ(system_.processes.ExecutableExtension(), "");
}

}  // namespace
}  // namespace platform
