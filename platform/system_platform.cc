// The real Platform: the operating system's implementation of each concern.

#include "platform/platform.h"
#include "platform/system_parts.h"

namespace platform {

const Platform& SystemPlatform() {
  static const Platform platform{
      SystemFileSystem(), SystemFolders(), SystemFolderIdentities(), SystemFolderTrees(),
      SystemProcesses(),  SystemConsole(), SystemPackageIdentity(),  SystemChangeWatching(),
  };
  return platform;
}

}  // namespace platform
