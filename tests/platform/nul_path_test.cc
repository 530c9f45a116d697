// A path with a NUL character in it: the system would read it only up to the
// NUL, so "<cache>\0x" would name the cache folder itself, and a bare "\0"
// the current folder. Every operation that takes a path refuses one, on the
// host's real layer and on the in-memory double.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "errors/error.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "tests/support/error_kind.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using testing::support::KindOf;

struct Operation {
  const char* name;
  std::function<void(Platform&, const std::string&)> call;
};

const Operation kOperations[] = {
    {"OpenForReading", [](Platform& p, const std::string& path) { p.OpenForReading(path); }},
    {"OpenForHashing", [](Platform& p, const std::string& path) { p.OpenForHashing(path); }},
    {"FullPath", [](Platform& p, const std::string& path) { p.FullPath(path); }},
    {"FileExists", [](Platform& p, const std::string& path) { p.FileExists(path); }},
    {"FolderExists", [](Platform& p, const std::string& path) { p.FolderExists(path); }},
    {"OpenFolderAt", [](Platform& p, const std::string& path) { p.OpenFolderAt(path); }},
    {"DeleteFolderTree",
     [](Platform& p, const std::string& path) { p.DeleteFolderTree(path, {}); }},
    {"StartProcess", [](Platform& p, const std::string& path) { p.StartProcess(path, ""); }},
    {"WatchLastAccess",
     [](Platform& p, const std::string& path) {
       p.WatchLastAccess(path, [](const ChangeEvent&) {});
     }},
    {"VersionOf", [](Platform& p, const std::string& path) { p.VersionOf(path); }},
};

TEST(NulInPathsTest, EveryOperationThatTakesAPathRefusesIt) {
  testing::support::TempFolder temp;
  const std::string file = temp.Write("cache/a.txt", "a");
  const std::string cache = temp.Path("cache");
  fake::FakePlatform double_platform(HostPathStyle());
  double_platform.AddFile(file, "a");

  for (Platform* platform : {&SystemPlatform(), static_cast<Platform*>(&double_platform)}) {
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
  EXPECT_TRUE(double_platform.Exists(file));
}

}  // namespace
}  // namespace platform
