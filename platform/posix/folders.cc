// Folders on posix. The known folders follow the XDG base-directory rules,
// which play the part of the Windows application-data folders, and the XDG
// user-directory rules (user-dirs.dirs), which give the user's own folders.

#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "platform/file_system.h"
#include "platform/paths.h"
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

// The value of the XDG base directory `variable` when it holds an absolute
// path, else `fallback` below the home folder.
std::string BaseDirectory(const char* variable, const char* fallback) {
  const std::string path = AbsoluteVariable(variable);
  return path.empty() ? Below(HomeFolder(), fallback) : path;
}

// The user directory `name` ("DOCUMENTS" for XDG_DOCUMENTS_DIR) as
// user-dirs.dirs in the configuration folder gives it: a line
// XDG_<name>_DIR="$HOME/..." or XDG_<name>_DIR="/...", with '\' escaping the
// character after it; the last such line counts. "" when no line gives it.
std::string UserDirectory(std::string_view name) {
  const std::string home = HomeFolder();
  std::ifstream file(
      JoinPath(kStyle, BaseDirectory("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"));
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  std::string found;
  for (std::string line; std::getline(file, line);) {
    std::string_view rest = line;
    const auto skip_blanks = [&rest] {
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    };
    skip_blanks();
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    skip_blanks();
    if (!rest.starts_with('=')) continue;
    rest.remove_prefix(1);
    skip_blanks();
    if (!rest.starts_with('"')) continue;
    rest.remove_prefix(1);
    std::string value;
    if (rest.starts_with("$HOME") && (rest.size() == 5 || rest[5] == '/' || rest[5] == '"')) {
      if (home.empty()) continue;
      value = home;
      rest.remove_prefix(5);
    } else if (!rest.starts_with('/')) {
      continue;
    }
    while (!rest.empty() && rest.front() != '"') {
      if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
      value += rest.front();
      rest.remove_prefix(1);
    }
    if (rest.empty()) continue;  // no closing quotation mark
    found = value;
  }
  return found;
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
      case KnownFolder::kRoamingAppData: path = BaseDirectory("XDG_CONFIG_HOME", ".config"); break;
      case KnownFolder::kLocalAppData: path = BaseDirectory("XDG_DATA_HOME", ".local/share"); break;
      case KnownFolder::kCommonAppData: path = "/var/lib"; break;
      case KnownFolder::kUserProfile: path = HomeFolder(); break;
      case KnownFolder::kDesktop:
        // The one user directory with a default of its own.
        path = UserDirectory("DESKTOP");
        if (path.empty()) path = Below(HomeFolder(), "Desktop");
        break;
      case KnownFolder::kDocuments: path = UserDirectory("DOCUMENTS"); break;
      case KnownFolder::kDownloads: path = UserDirectory("DOWNLOAD"); break;
      case KnownFolder::kMusic: path = UserDirectory("MUSIC"); break;
      case KnownFolder::kPictures: path = UserDirectory("PICTURES"); break;
      case KnownFolder::kVideos: path = UserDirectory("VIDEOS"); break;
      case KnownFolder::kTemplates: path = UserDirectory("TEMPLATES"); break;
      case KnownFolder::kPublic: path = UserDirectory("PUBLICSHARE"); break;
      case KnownFolder::kSavedGames: break;  // no such folder here
      case KnownFolder::kUserCache: path = BaseDirectory("XDG_CACHE_HOME", ".cache"); break;
      case KnownFolder::kUserState: path = BaseDirectory("XDG_STATE_HOME", ".local/state"); break;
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
