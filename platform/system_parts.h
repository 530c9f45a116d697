#ifndef PLATFORM_SYSTEM_PARTS_H_
#define PLATFORM_SYSTEM_PARTS_H_

// The operating system's implementation of each concern of `Platform`, one
// per source file in posix/ and win32/. Only SystemPlatform() puts them
// together; nothing else should call these.

#include "platform/platform.h"

namespace platform {

Folders& SystemFolders();
FolderIdentities& SystemFolderIdentities();
FolderTrees& SystemFolderTrees();
Processes& SystemProcesses();
Console& SystemConsole();
PackageIdentity& SystemPackageIdentity();
ChangeWatching& SystemChangeWatching();

}  // namespace platform

#endif  // PLATFORM_SYSTEM_PARTS_H_
