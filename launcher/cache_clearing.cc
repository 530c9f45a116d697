/*
 * Decides whether a cache folder may be deleted by comparing the identities that the operating
 * system gives folders, never path spellings. ProtectedFolders gathers the folders to leave alone,
 * and RefuseUnsafeCacheDeletion checks an opened cache against them and against its base. It does
 * so by walking real parent chains through HasAncestor. It runs before the game on a freshly
 * opened cache, or inside the tree deletion on the folder being deleted.
 */
#include "launcher/cache_clearing.h"

#include <memory>

#include "errors/error.h"

namespace launcher {
namespace {

using platform::OpenFolder;

// No real file system nests folders this deep; a chain of parents that goes
// on longer is broken, and nothing is decided on it.
constexpr int kMaxDepth = 1 << 16;

[[noreturn]] void Refuse(const CacheDeletionCheck& check, const std::string& reason) {
  throw errors::Error(
      errors::ErrorKind::kInvalidOperation,
      "refusing to delete the cache folder '" + check.cache_folder + "': " + reason);
}

// Whether `folder`, or one of the folders that really hold it, is `wanted`.
// `folder` itself counts only when `self_counts`.
bool HasAncestor(OpenFolder& folder, const platform::FolderIdentity& wanted, bool self_counts) {
  if (self_counts && folder.Identity() == wanted) return true;
  std::unique_ptr<OpenFolder> parent = folder.OpenParent();
  for (int depth = 0; parent; ++depth) {
    // Hitting the cap throws instead of returning false, so a chain without end refuses the cache
    // rather than letting it pass.
    if (depth == kMaxDepth) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "the folders that hold the cache folder nest without end");
    }
    if (parent->Identity() == wanted) return true;
    parent = parent->OpenParent();
  }
  return false;
}

}  // namespace

std::vector<std::string> ProtectedFolders(platform::Folders& folders,
                                          const std::vector<std::string>& installation_folders) {
  std::vector<std::string> protect;
  // Known folders come first, then the temporary folder, then the installation folders; duplicates
  // are kept, which only repeats a check.
  for (const platform::KnownFolder folder : platform::kAllKnownFolders) {
    protect.push_back(folders.KnownFolderPath(folder));
  }
  protect.push_back(folders.TemporaryFolder());
  protect.insert(protect.end(), installation_folders.begin(), installation_folders.end());
  return protect;
}

void RefuseUnsafeCacheDeletion(platform::FolderIdentities& identities, OpenFolder& cache,
                               const CacheDeletionCheck& check) {
  if (cache.IsFileSystemRoot()) Refuse(check, "it is the root of a file system");
  const platform::FolderIdentity cache_identity = cache.Identity();
  for (const std::string& path : check.protected_folders) {
    // Empty paths and folders that fail to open are skipped, not refused.
    if (path.empty()) continue;
    const std::unique_ptr<OpenFolder> folder = identities.OpenFolderAt(path);
    // This walks up from the protected folder looking for the cache. For example, a cache at
    // C:\Data with a protected C:\Data\App\Saves meets C:\Data on the way up and is refused.
    if (folder && HasAncestor(*folder, cache_identity, /*self_counts=*/true)) {
      Refuse(check, "it is or contains '" + path + "'");
    }
  }
  if (check.base_folder) {
    const std::string& path = *check.base_folder;
    if (path.empty()) Refuse(check, "its base folder is unknown");
    const std::unique_ptr<OpenFolder> base = identities.OpenFolderAt(path);
    if (!base) Refuse(check, "its base folder '" + path + "' does not exist");
    // With `self_counts` false, a cache that is the base itself fails, so it must lie strictly
    // below.
    if (!HasAncestor(cache, base->Identity(), /*self_counts=*/false)) {
      Refuse(check, "it does not lie below its base folder '" + path + "'");
    }
  }
}

void RefuseUnsafeCacheFolder(platform::FolderIdentities& identities,
                             const CacheDeletionCheck& check) {
  const std::unique_ptr<OpenFolder> cache = identities.OpenFolderAt(check.cache_folder);
  if (!cache) Refuse(check, "it is no folder");
  RefuseUnsafeCacheDeletion(identities, *cache, check);
}

void ClearCacheFolder(platform::FolderIdentities& identities, platform::FolderTrees& trees,
                      const CacheDeletionCheck& check) {
  // The check runs on the folder the deletion itself opened, not on a second open of the path.
  trees.DeleteFolderTree(check.cache_folder, [&](OpenFolder& cache) {
    RefuseUnsafeCacheDeletion(identities, cache, check);
  });
}

}  // namespace launcher
