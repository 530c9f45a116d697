#ifndef LAUNCHER_CACHE_CLEARING_H_
#define LAUNCHER_CACHE_CLEARING_H_

// What keeps the cache clean-up from deleting a folder that is not the
// launcher's own cache: a manifest with an empty CacheFolderPath, one that
// climbs out of its base with "..", or a rooted one that names a system or
// user folder would otherwise have the launcher delete that folder's content.

#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace launcher {

// Everything the decision looks at; every path is a full path.
struct CacheDeletionCheck {
  std::string cache_folder;
  // Folders the cache folder must neither be nor contain (empty ones are
  // skipped): the known folders, the temporary folder, the user's home, the
  // game's root folder and the launcher's folder.
  std::vector<std::string> protected_folders;
  // For a cache folder given relative to a base folder: the base, below which
  // it must lie strictly ("" when the platform gave no base folder).
  std::optional<std::string> base_folder;
};

// Raises an Error (invalid operation) that names the reason when the cache
// folder is a root, is or contains a protected folder, or does not lie
// strictly below its base. Returns when the folder may be deleted.
void RefuseUnsafeCacheDeletion(platform::PathStyle style, const CacheDeletionCheck& check);

}  // namespace launcher

#endif  // LAUNCHER_CACHE_CLEARING_H_
