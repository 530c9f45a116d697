#ifndef PLATFORM_FOLDERS_H_
#define PLATFORM_FOLDERS_H_

// The folders the system names: the running executable's, the known ones and
// the temporary one.

#include <string>

namespace platform {

// The folders the system knows by name. posix gives the application-data
// folders by the XDG base-directory rules and the user's own folders by the
// XDG user-directory rules (user-dirs.dirs).
enum class KnownFolder {
  kRoamingAppData,  // per user, roaming application data (XDG_CONFIG_HOME)
  kLocalAppData,    // per user, local application data (XDG_DATA_HOME)
  kCommonAppData,   // application data of all users
  kUserProfile,     // the user's home (profile) folder
  kDesktop,
  kDocuments,
  kDownloads,
  kMusic,
  kPictures,
  kVideos,
  kSavedGames,  // Windows only
  kTemplates,
  kPublic,     // Windows: the folder all users share; posix: XDG_PUBLICSHARE_DIR
  kUserCache,  // posix only (XDG_CACHE_HOME); on Windows it is within kLocalAppData
  kUserState,  // posix only (XDG_STATE_HOME); on Windows it is within kLocalAppData
};

// Every known folder, for whoever must look at all of them.
inline constexpr KnownFolder kAllKnownFolders[] = {
    KnownFolder::kRoamingAppData, KnownFolder::kLocalAppData, KnownFolder::kCommonAppData,
    KnownFolder::kUserProfile,    KnownFolder::kDesktop,      KnownFolder::kDocuments,
    KnownFolder::kDownloads,      KnownFolder::kMusic,        KnownFolder::kPictures,
    KnownFolder::kVideos,         KnownFolder::kSavedGames,   KnownFolder::kTemplates,
    KnownFolder::kPublic,         KnownFolder::kUserCache,    KnownFolder::kUserState,
};

class Folders {
 public:
  virtual ~Folders() = default;

  // The folder of the running executable as a full path ending in a
  // separator. Raises an Error when the platform cannot tell.
  virtual std::string BaseFolder() = 0;

  // The known folder as the platform gives it, without a trailing separator;
  // the empty path when the platform cannot give it (nothing is created).
  virtual std::string KnownFolderPath(KnownFolder folder) = 0;

  // The user's temporary folder as a full path ending in a separator. Raises
  // an Error when the platform cannot give it.
  virtual std::string TemporaryFolder() = 0;
};

}  // namespace platform

#endif  // PLATFORM_FOLDERS_H_
