#ifndef LAUNCHER_CACHE_CLEARING_H_
#define LAUNCHER_CACHE_CLEARING_H_

// What keeps the cache clean-up from deleting anything but the cache. A
// manifest names the cache folder, so an empty CacheFolderPath, one that
// climbs out of its base, one that leads through a link, or a rooted one
// that names a user's or the system's folder would otherwise have the
// launcher delete that folder's content. Every decision here compares what
// the operating system says a folder is (platform/folder_identity.h), never
// how its path is spelled.

#include <optional>
#include <string>
#include <vector>

#include "platform/folder_identity.h"
#include "platform/folder_trees.h"
#include "platform/folders.h"

namespace launcher {

// Everything the decision looks at.
struct CacheDeletionCheck {
  // The cache folder as the road resolved it, made a full path.
  std::string cache_folder;
  // Folders the cache folder must neither be nor contain. An empty path, and
  // a folder that does not exist, are passed over.
  std::vector<std::string> protected_folders;
  // For a cache folder given relative to a base folder: the base, below which
  // it must lie strictly ("" when the platform gave no base folder).
  std::optional<std::string> base_folder;
};

// The folders every cache must leave alone, besides `installation_folders`
// (the game's root, the launcher's folder, the save folders, the folder of
// the game's executable): the user's profile and data folders, the
// application-data folders of every base, and the temporary folder.
std::vector<std::string> ProtectedFolders(platform::Folders& folders,
                                          const std::vector<std::string>& installation_folders);

// Raises an Error (invalid operation) that names the reason when the opened
// cache folder `cache` is the root of a file system or volume, is or
// contains a protected folder, or does not lie strictly below its base.
// Containment is decided by walking the real parents of the opened folders.
// Returns when the folder may be deleted.
void RefuseUnsafeCacheDeletion(platform::FolderIdentities& identities, platform::OpenFolder& cache,
                               const CacheDeletionCheck& check);

// Before the game starts: opens the cache folder and refuses it as above, so
// that a refused cache never starts the game.
void RefuseUnsafeCacheFolder(platform::FolderIdentities& identities,
                             const CacheDeletionCheck& check);

// After the game: deletes the cache folder with everything below it,
// refusing it once more against the very folder that the deletion opened and
// then walks.
void ClearCacheFolder(platform::FolderIdentities& identities, platform::FolderTrees& trees,
                      const CacheDeletionCheck& check);

}  // namespace launcher

#endif  // LAUNCHER_CACHE_CLEARING_H_
