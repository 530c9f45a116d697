#ifndef PLATFORM_PLATFORM_H_
#define PLATFORM_PLATFORM_H_

// The one interface through which the launcher reaches the operating system.
// `Platform` is composed of small interfaces, one per concern; the launch road
// (and everything that hangs off it) receives a `Platform&` and never calls
// the operating system itself. SystemPlatform() is the real one; tests use the
// in-memory double of platform/fake/.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/change_watching.h"
#include "platform/file_system.h"
#include "platform/package_identity.h"

namespace platform {

// The folders the system knows by name.
enum class KnownFolder {
  kRoamingAppData,  // per user, roaming application data
  kLocalAppData,    // per user, local application data
  kCommonAppData,   // application data of all users
  kUserProfile,     // the user's home (profile) folder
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

class FolderTrees {
 public:
  virtual ~FolderTrees() = default;

  // Removes the folder at the full path `path` with everything below it.
  // Links (symbolic links, junctions) are removed as links and never entered,
  // also when `path` itself is one; a mounted volume is unmounted, not
  // emptied. An item that cannot be removed does not stop the walk: the first
  // failure is raised at its end. An item that vanished meanwhile is no
  // failure; a folder at `path` that does not exist is one.
  virtual void DeleteFolderTree(const std::string& path) = 0;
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
