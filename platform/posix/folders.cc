// Folders on posix. The known folders follow the XDG base-directory rules,
// which play the part of the Windows application-data folders.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/posix/executable_image.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

constexpr PathStyle kStyle = PathStyle::kPosix;

// The value of an environment variable when it holds an absolute path.
std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string HomeFolder() {
  std::string home = AbsoluteVariable("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

// `base` joined with `relative`, or nothing when there is no base.
std::string Below(const std::string& base, const char* relative) {
  return base.empty() ? std::string() : JoinPath(kStyle, base, relative);
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

class PosixFolders final : public Folders {
 public:
  std::string BaseFolder() override {
    const std::string image = posix::ExecutableImagePath();
    return image.substr(0, image.find_last_of('/') + 1);
  }

  // Like the Windows known folders asked for without flags: a folder that
  // does not exist is not created and gives the empty path.
  std::string KnownFolderPath(KnownFolder folder) override {
    std::string path;
    switch (folder) {
      case KnownFolder::kRoamingAppData:
        path = AbsoluteVariable("XDG_CONFIG_HOME");
        if (path.empty()) path = Below(HomeFolder(), ".config");
        break;
      case KnownFolder::kLocalAppData:
        path = AbsoluteVariable("XDG_DATA_HOME");
        if (path.empty()) path = Below(HomeFolder(), ".local/share");
        break;
      case KnownFolder::kCommonAppData: path = "/var/lib"; break;
      case KnownFolder::kUserProfile: path = HomeFolder(); break;
    }
    path = WithoutTrailingSeparators(path);
    return SystemFileSystem().FolderExists(path) ? path : std::string();
  }

  std::string TemporaryFolder() override {
    const char* value = std::getenv("TMPDIR");
    std::string folder =
        SystemFileSystem().FullPath(value != nullptr && value[0] != '\0' ? value : "/tmp");
    if (folder.back() != '/') folder += '/';
    return folder;
  }
};

}  // namespace

Folders& SystemFolders() {
  static PosixFolders folders;
  return folders;
}

}  // namespace platform
