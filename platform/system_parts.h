#ifndef PLATFORM_SYSTEM_PARTS_H_
#define PLATFORM_SYSTEM_PARTS_H_

// The operating system's implementation of each concern of `Platform`, one
// per source file in posix/ and win32/ (the file system's, which the readers
// take by default, is declared in file_system.h). Only SystemPlatform() puts
// them together; nothing else should call these.

#include "platform/change_watching.h"
#include "platform/console.h"
#include "platform/folder_identity.h"
#include "platform/folder_trees.h"
#include "platform/folders.h"
#include "platform/package_identity.h"
#include "platform/processes.h"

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
