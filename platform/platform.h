#ifndef PLATFORM_PLATFORM_H_
#define PLATFORM_PLATFORM_H_

// The one interface through which the launcher reaches the operating system.
// `Platform` is composed of small interfaces, one per concern; the launch road
// (and everything that hangs off it) receives a `Platform&` and never calls
// the operating system itself. SystemPlatform() is the real one; tests use the
// in-memory double of platform/fake/.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/change_watching.h"
#include "platform/file_system.h"
#include "platform/folder_identity.h"
#include "platform/package_identity.h"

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

// Called with the folder that a deletion is about to empty, opened: the very
// folder the walk then starts from (or, when the path ends in a link, the
// folder the link leads to, of which only the link is removed). Raising
// refuses the deletion, and nothing is removed.
using FolderCheck = std::function<void(OpenFolder& folder)>;

class FolderTrees {
 public:
  virtual ~FolderTrees() = default;

  // Removes the folder at the full path `path` with everything below it. The
  // folder is opened once, handed to `check` (when given), and walked from
  // that open folder, so what was checked is what is deleted. The walk never
  // follows a link and never leaves the folder's file system: links
  // (symbolic links, junctions) are removed as links, also when `path`
  // itself is one; on Windows a mounted volume is unmounted, not emptied; on
  // posix a folder on another mount is not entered and is a failure. An
  // item that cannot be removed does not stop the walk: the first failure is
  // raised at its end. An item that vanished meanwhile is no failure, but
  // one that the system reports missing while its folder still lists it is;
  // a folder at `path` that does not exist is one, and so is a root.
  virtual void DeleteFolderTree(const std::string& path, const FolderCheck& check) = 0;
};

// A started process. Destroying the object releases the system's handle on
// it; it does not end the process.
class Process {
 public:
  virtual ~Process() = default;

  // The process's id.
  virtual std::int64_t Id() const = 0;

  // Blocks until the process has ended, without a time limit. Processes that
  // it started in turn are not waited for.
  virtual void Wait() = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;

  // The id of the running process.
  virtual std::int64_t OwnProcessId() = 0;

  // The file name of the running process's executable image without its
  // folder and without a final ".exe" (any case). Raises an Error when the
  // platform cannot tell.
  virtual std::string OwnProcessName() = 0;

  // What an executable's file name ends in: ".exe" on Windows, nothing on posix.
  virtual std::string ExecutableExtension() const = 0;

  // Starts `executable` with the argument string `arguments`, directly (no
  // shell, no search), in the current folder, with this process's
  // environment, console and standard streams. Windows hands the program the
  // command line `"executable" arguments`, and puts the process in a job
  // object of its own before it runs its first instruction (unless this
  // process sits in a job that cannot hold another, as on Windows 7); posix
  // splits `arguments` as the Windows C runtime would
  // (platform/command_line.h). On posix, once a child subreaper (MainThread)
  // has started a process, every child of it that it did not start is reaped
  // as soon as it ends. Raises an Error when the start fails.
  virtual std::unique_ptr<Process> StartProcess(const std::string& executable,
                                                const std::string& arguments) = 0;

  // Ends `process`, which StartProcess made, and every process descended
  // from it, each by force (Windows: exit code -1), looking again until none
  // of them runs. A process of the tree that has already ended is no error,
  // so ending an ended process still ends its descendants that run. On posix,
  // a process whose parent ended is handed to this process when it is a
  // child subreaper, and counts as a descendant of the processes this one
  // started; on Windows, a process of the job counts as one. Safe to call
  // while another thread waits for `process`. Raises an Error, after ending
  // all it can, when a running process of the tree cannot be reached or
  // ended, or when processes of the tree still run a few seconds after they
  // were told to end.
  virtual void KillProcessTree(Process& process) = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  // Writes `text` and a line end (CR LF on Windows) to standard output.
  virtual void WriteLine(const std::string& text) = 0;
};

class Platform : public FileSystem,
                 public Folders,
                 public FolderIdentities,
                 public FolderTrees,
                 public Processes,
                 public Console,
                 public PackageIdentity,
                 public ChangeWatching {
 public:
  ~Platform() override = default;
};

// The operating system this build runs on.
Platform& SystemPlatform();

}  // namespace platform

#endif  // PLATFORM_PLATFORM_H_
