// The posix deletion and folder identities against what a hostile manifest
// or a second process can set up: links and bind mounts that name a folder
// twice, a folder swapped for a link or moved away while the walk is inside,
// trees deeper than PATH_MAX.

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "errors/error.h"
#include "platform/platform.h"
#include "platform/posix/descriptor.h"
#include "tests/support/bind_mount.h"
#include "tests/support/deep_tree.h"
#include "tests/support/error_kind.h"
#include "tests/support/snapshot.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using platform::posix::Descriptor;
using testing::support::BindMount;
using testing::support::ErrorOf;
using testing::support::MakeDeepTree;
using testing::support::Snapshot;
using testing::support::TempFolder;

class HostileTreeTest : public ::testing::Test {
 protected:
  HostileTreeTest() {
    for (int i = 0; i < 5; ++i) temp_.Write("victim/keep" + std::to_string(i) + ".txt", "keep");
    temp_.Write("victim/inner/keep.txt", "keep");
    victim_before_ = Snapshot(victim_);
  }

  errors::Error DeletionError(const std::string& path) {
    return ErrorOf([&] { system_.folder_trees.DeleteFolderTree(path, {}); });
  }

  const Platform& system_ = SystemPlatform();
  TempFolder temp_;
  const std::string victim_ = temp_.Path("victim");
  std::map<std::string, std::string> victim_before_;
};

TEST_F(HostileTreeTest, OneFolderHasOneIdentityHoweverItIsNamed) {
  const std::string real = temp_.MakeFolder("real/folder");
  fs::create_directory_symlink(real, temp_.Path("link"));
  fs::create_directory_symlink(temp_.Path("real"), temp_.Path("parent-link"));
  temp_.MakeFolder("bound");
  const BindMount bound(real, temp_.Path("bound"));

  const std::unique_ptr<OpenFolder> folder = system_.folder_identities.OpenFolderAt(real);
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> names = {real + "/", real + "/./", temp_.Path("link"),
                                    temp_.Path("parent-link/folder"), "/proc/self/root" + real};
  if (bound.mounted()) names.push_back(temp_.Path("bound"));
  for (const std::string& name : names) {
    const std::unique_ptr<OpenFolder> other = system_.folder_identities.OpenFolderAt(name);
    ASSERT_NE(other, nullptr) << name;
    EXPECT_EQ(other->Identity(), folder->Identity()) << name;
  }
  EXPECT_NE(system_.folder_identities.OpenFolderAt(temp_.Path("real"))->Identity(),
            folder->Identity());
  EXPECT_EQ(system_.folder_identities.OpenFolderAt(temp_.Path("missing")), nullptr);
  EXPECT_EQ(system_.folder_identities.OpenFolderAt(temp_.Path("victim/keep0.txt")), nullptr);

  // The real parents of a folder reached through a link are those of its
  // target, up to "/", which is a root and has none.
  const std::unique_ptr<OpenFolder> through_link =
      system_.folder_identities.OpenFolderAt(temp_.Path("link"));
  EXPECT_EQ(through_link->OpenParent()->Identity(),
            system_.folder_identities.OpenFolderAt(temp_.Path("real"))->Identity());
  std::unique_ptr<OpenFolder> up = through_link->OpenParent();
  int steps = 0;
  while (std::unique_ptr<OpenFolder> parent = up->OpenParent()) {
    up = std::move(parent);
    ASSERT_LT(++steps, 100);
  }
  EXPECT_EQ(up->Identity(), system_.folder_identities.OpenFolderAt("/")->Identity());
  EXPECT_TRUE(up->IsFileSystemRoot());
  EXPECT_FALSE(folder->IsFileSystemRoot());
  if (bound.mounted()) {
    EXPECT_TRUE(system_.folder_identities.OpenFolderAt(temp_.Path("bound"))->IsFileSystemRoot());
  }
}

TEST_F(HostileTreeTest, TreesDeeperThanPathMaxAreDeleted) {
  struct Case {
    std::size_t name_length;
    int depth;
  };
  // Long names, and many short ones, each well beyond PATH_MAX.
  for (const Case& c : {Case{50, 2 * PATH_MAX / 51 + 1}, Case{1, 4000}}) {
    const std::string cache = temp_.MakeFolder("cache");
    ASSERT_TRUE(MakeDeepTree(cache, std::string(c.name_length, 'd'), c.depth));

    EXPECT_NO_THROW(system_.folder_trees.DeleteFolderTree(cache, {})) << c.depth;
    EXPECT_FALSE(fs::exists(cache)) << c.depth;
  }
}

TEST_F(HostileTreeTest, AnotherMountIsNeverEntered) {
  struct Case {
    const char* what;
    const char* mount_point;  // below the temporary folder
    const char* deleted;      // the folder handed to the deletion
    const char* reason;
  };
  const Case cases[] = {
      {"a bind mount inside the cache", "cache/GameData/mounted", "cache", "another file system"},
      {"a bind mount as the cache", "cache", "cache", "another file system"},
  };
  for (const Case& c : cases) {
    temp_.Write("cache/GameData/a.js", "a");
    temp_.MakeFolder(c.mount_point);
    const BindMount mount(victim_, temp_.Path(c.mount_point));
    if (!mount.mounted()) GTEST_SKIP() << "bind mounts need root";

    const errors::Error error = DeletionError(temp_.Path(c.deleted));
    EXPECT_EQ(error.kind(), errors::ErrorKind::kAccessDenied) << c.what << ": " << error.what();
    EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    EXPECT_EQ(Snapshot(victim_), victim_before_) << c.what;
  }
}

// A second actor swaps folders of the cache with links to the victim, over
// and over, while the deletion walks: whatever the walk meets, it never
// follows a link.
TEST_F(HostileTreeTest, FoldersSwappedForLinksDuringTheWalkAreNeverFollowed) {
  constexpr int kFolders = 40;
  for (int round = 0; round < 8; ++round) {
    const std::string cache = temp_.MakeFolder("cache");
    for (int i = 0; i < kFolders; ++i) {
      for (int j = 0; j < 25; ++j) {
        temp_.Write("cache/d" + std::to_string(i) + "/f" + std::to_string(j), "cache");
      }
      fs::create_directory_symlink(victim_, cache + "/l" + std::to_string(i));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread second_actor([&] {
      while (!stop) {
        for (int i = 0; i < kFolders; ++i) {
          const std::string folder = cache + "/d" + std::to_string(i);
          const std::string link = cache + "/l" + std::to_string(i);
          if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) {
            ++swaps;
          }
        }
      }
    });
    try {
      system_.folder_trees.DeleteFolderTree(cache, {});
    } catch (const errors::Error&) {
      // Items that changed under the walk may stay; nothing outside may go.
    }
    stop = true;
    second_actor.join();
    EXPECT_GT(swaps.load(), 0);
    ASSERT_EQ(Snapshot(victim_), victim_before_) << "round " << round;
    std::error_code ignored;
    fs::remove_all(cache, ignored);
  }
}

// A second actor moves the folder being emptied out of the cache, next to
// items named like the cache's own: the walk must not climb into the new
// parent and go on there.
TEST_F(HostileTreeTest, AFolderMovedOutWhileItIsEmptiedStopsTheWalk) {
  const std::string cache = temp_.MakeFolder("cache");
  const std::string elsewhere = temp_.MakeFolder("elsewhere");
  for (int i = 0; i < 200; ++i) {
    temp_.Write("cache/s" + std::to_string(i), "cache");
    temp_.Write("elsewhere/s" + std::to_string(i), "keep");
  }
  const std::string big = temp_.MakeFolder("cache/big");
  for (int i = 0; i < 20000; ++i) {
    const Descriptor file(::openat(AT_FDCWD, (big + "/f" + std::to_string(i)).c_str(),
                                   O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
  }
  const std::map<std::string, std::string> elsewhere_before = Snapshot(elsewhere);

  const Descriptor inotify(::inotify_init1(IN_CLOEXEC));
  ASSERT_TRUE(inotify.valid());
  ASSERT_GE(::inotify_add_watch(inotify.get(), big.c_str(), IN_DELETE), 0);
  std::atomic<bool> moved{false};
  std::thread second_actor([&] {
    alignas(inotify_event) char buffer[4096];
    if (::read(inotify.get(), buffer, sizeof buffer) > 0) {
      moved = ::rename(big.c_str(), (elsewhere + "/big").c_str()) == 0;
    }
  });

  const errors::Error error = DeletionError(cache);
  second_actor.join();
  ASSERT_TRUE(moved) << "the walk emptied the folder before it could be moved";
  EXPECT_EQ(error.kind(), errors::ErrorKind::kInvalidOperation) << error.what();
  EXPECT_NE(std::string(error.what()).find("moved out"), std::string::npos) << error.what();
  std::map<std::string, std::string> elsewhere_after = Snapshot(elsewhere);
  std::erase_if(elsewhere_after, [](const auto& item) { return item.first.starts_with("big"); });
  EXPECT_EQ(elsewhere_after, elsewhere_before);
}

}  // namespace
}  // namespace platform
