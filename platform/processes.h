#ifndef PLATFORM_PROCESSES_H_
#define PLATFORM_PROCESSES_H_

// The running process, and the processes it starts and ends.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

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

}  // namespace platform

#endif  // PLATFORM_PROCESSES_H_
