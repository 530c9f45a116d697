#include "launcher/cache_clearing.h"

#include "platform/error.h"

namespace launcher {
namespace {

[[noreturn]] void Refuse(const CacheDeletionCheck& check, const std::string& reason) {
  throw platform::Error(
      platform::ErrorKind::kInvalidOperation,
      "refusing to delete the cache folder '" + check.cache_folder + "': " + reason);
}

}  // namespace

void RefuseUnsafeCacheDeletion(platform::PathStyle style, const CacheDeletionCheck& check) {
  const std::string& cache = check.cache_folder;
  if (cache.empty() || platform::IsRootPath(style, cache)) Refuse(check, "it is a root folder");
  for (const std::string& folder : check.protected_folders) {
    if (!folder.empty() && platform::IsSameOrInside(style, cache, folder)) {
      Refuse(check, "it is or contains '" + folder + "'");
    }
  }
  if (check.base_folder) {
    const std::string& base = *check.base_folder;
    if (base.empty()) Refuse(check, "its base folder is unknown");
    if (!platform::IsSameOrInside(style, base, cache) ||
        platform::IsSameOrInside(style, cache, base)) {
      Refuse(check, "it does not lie below its base folder '" + base + "'");
    }
  }
}

}  // namespace launcher
