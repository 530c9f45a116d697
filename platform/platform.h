#ifndef PLATFORM_PLATFORM_H_
#define PLATFORM_PLATFORM_H_

// Everything through which the launcher reaches the operating system, one
// narrow interface per concern. `Platform` only puts them side by side for
// the launch road, which uses every one; whatever hangs off the road (the
// cache guard, the clean-up, the packaged test, the readers, the hash) takes
// only the interfaces it uses. SystemPlatform() holds the operating system's
// implementations; tests put together the in-memory doubles of
// platform/fake/ instead.

#include "platform/change_watching.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/folder_identity.h"
#include "platform/folder_trees.h"
#include "platform/folders.h"
#include "platform/package_identity.h"
#include "platform/processes.h"

namespace platform {

struct Platform {
  FileSystem& files;
  Folders& folders;
  FolderIdentities& folder_identities;
  FolderTrees& folder_trees;
  Processes& processes;
  Console& console;
  PackageIdentity& package_identity;
  ChangeWatching& change_watching;
};

// The operating system this build runs on.
const Platform& SystemPlatform();

}  // namespace platform

#endif  // PLATFORM_PLATFORM_H_
