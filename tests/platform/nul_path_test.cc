// A path with a NUL character in it: the system would read it only up to the
// NUL, so "<cache>\0x" would name the cache folder itself, and a bare "\0"
// the current folder. Every operation that takes a path refuses one, on the
// host's real layer and on the in-memory double.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "errors/error.h"
#include "platform/platform.h"
#include "tests/support/error_kind.h"
#include "tests/support/fake_system.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using testing::support::KindOf;

struct Operation {
  const char* name;
  std::function<void(const Platform&, const std::string&)> call;
};

const Operation kOperations[] = {
    {"OpenForReading",
     [](const Platform& p, const std::string& path) { p.files.OpenForReading(path); }},
    {"OpenForHashing",
     [](const Platform& p, const std::string& path) { p.files.OpenForHashing(path); }},
    {"FullPath", [](const Platform& p, const std::string& path) { p.files.FullPath(path); }},
    {"FileExists", [](const Platform& p, const std::string& path) { p.files.FileExists(path); }},
    {"FolderExists",
     [](const Platform& p, const std::string& path) { p.files.FolderExists(path); }},
    {"OpenFolderAt",
     [](const Platform& p, const std::string& path) { p.folder_identities.OpenFolderAt(path); }},
    {"DeleteFolderTree",
     [](const Platform& p, const std::string& path) { p.folder_trees.DeleteFolderTree(path, {}); }},
    {"StartProcess",
     [](const Platform& p, const std::string& path) { p.processes.StartProcess(path, ""); }},
    {"WatchLastAccess",
     [](const Platform& p, const std::string& path) {
       p.change_watching.WatchLastAccess(path, [](const ChangeEvent&) {});
     }},
    {"VersionOf",
     [](const Platform& p, const std::string& path) { p.change_watching.VersionOf(path); }},
};

TEST(NulInPathsTest, EveryOperationThatTakesAPathRefusesIt) {
  testing::support::TempFolder temp;
  const std::string file = temp.Write("cache/a.txt", "a");
  const std::string cache = temp.Path("cache");
  testing::support::FakeSystem double_system(HostPathStyle());
  double_system.tree.AddFile(file, "a");

  for (const Platform* platform : {&SystemPlatform(), &double_system.platform}) {
    for (const std::string& path :
         {cache + std::string(1, '\0') + "x", file + std::string(1, '\0'), std::string(1, '\0')}) {
      for (const Operation& operation : kOperations) {
        EXPECT_EQ(KindOf([&] { operation.call(*platform, path); }, operation.name),
                  errors::ErrorKind::kArgument)
            << operation.name;
      }
    }
  }
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(double_system.tree.Exists(file));
}

}  // namespace
}  // namespace platform
