// Processes on posix. A game is started with posix_spawn (no shell, no search
// along PATH); its arguments are split from the argument string by the
// Windows C runtime's rules, so it receives what it would receive on Windows.
// Every descriptor this system opens is close-on-exec, so the game inherits
// only the standard streams (and whatever the launcher itself inherited).

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/posix/errno_error.h"
#include "platform/posix/executable_image.h"
#include "platform/posix/spawn_arguments.h"
#include "platform/system_parts.h"

extern char** environ;

namespace platform {
namespace {

class PosixProcess final : public Process {
 public:
  explicit PosixProcess(pid_t pid) : pid_(pid) {}

  std::int64_t Id() const override { return pid_; }

  void Wait() override {
    if (ended_) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) {
        posix::ThrowErrno(errno, "cannot wait for process " + std::to_string(pid_));
      }
    }
    ended_ = true;
  }

 private:
  pid_t pid_;
  bool ended_ = false;
};

class PosixProcesses final : public Processes {
 public:
  std::int64_t OwnProcessId() override { return ::getpid(); }

  std::string OwnProcessName() override {
    return ProcessNameOf(PathStyle::kPosix, posix::ExecutableImagePath());
  }

  std::string ExecutableExtension() const override { return {}; }

  std::unique_ptr<Process> StartProcess(const std::string& executable,
                                        const std::string& arguments) override {
    const posix::SpawnArguments argv(executable, arguments);
    pid_t pid = 0;
    const int err =
        ::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.argv(), environ);
    if (err != 0) posix::ThrowErrno(err, "cannot start '" + executable + "'");
    return std::make_unique<PosixProcess>(pid);
  }
};

}  // namespace

Processes& SystemProcesses() {
  static PosixProcesses processes;
  return processes;
}

}  // namespace platform
