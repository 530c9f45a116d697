// Processes on posix. A game is started with posix_spawn (no shell, no search
// along PATH); its arguments are split from the argument string by the
// Windows C runtime's rules, so it receives what it would receive on Windows.
// Every descriptor this system opens is close-on-exec, so the game inherits
// only the standard streams (and whatever the launcher itself inherited).
//
// A process tree is ended from /proc snapshots: the started process first
// (its id is safe until it is reaped), then its descendants by parent id and
// the processes this one adopted as a child subreaper (orphans of the tree),
// each with SIGKILL through a pidfd that is checked against the snapshot's
// start time, so that an id that a later process took over is never
// signalled. A process can no longer fork once
// SIGKILL is pending, so snapshots are repeated until one finds no process
// that has not been signalled yet.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errno_error.h"
#include "platform/posix/executable_image.h"
#include "platform/posix/spawn_arguments.h"
#include "platform/process_tree.h"
#include "platform/system_parts.h"

extern char** environ;

namespace platform {
namespace {

using posix::Descriptor;

// Snapshots taken at most while ending one tree; each round after the first
// only finds processes forked just before their parent was signalled.
constexpr int kMaxKillRounds = 64;

struct ProcStat {
  std::int64_t parent_id = 0;
  std::uint64_t start_time = 0;  // clock ticks after boot
};

// The parent id and start time of process `id` from /proc/<id>/stat; nothing
// when it has gone.
std::optional<ProcStat> ReadProcStat(std::int64_t id) {
  const std::string path = "/proc/" + std::to_string(id) + "/stat";
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  char buffer[1024];
  ssize_t size = 0;
  do {
    size = ::read(fd.get(), buffer, sizeof buffer - 1);
  } while (size < 0 && errno == EINTR);
  if (size <= 0) return std::nullopt;
  buffer[size] = '\0';
  // "id (name) state parent ...": the name may hold anything, ')' included,
  // so the fields are counted from its last ')'. The start time is field 22,
  // the 20th after the name.
  const std::string text(buffer, static_cast<std::size_t>(size));
  std::size_t at = text.rfind(')');
  if (at == std::string::npos) return std::nullopt;
  std::vector<std::string> fields;
  while (fields.size() < 20) {
    at = text.find_first_not_of(' ', at + 1);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t end = text.find(' ', at);
    fields.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  if (fields.size() < 20) return std::nullopt;
  ProcStat stat;
  stat.parent_id = std::strtoll(fields[1].c_str(), nullptr, 10);
  stat.start_time = std::strtoull(fields[19].c_str(), nullptr, 10);
  return stat;
}

struct Snapshot {
  std::vector<ProcessLink> links;
  std::vector<std::uint64_t> start_times;  // by the index of `links`

  std::optional<std::uint64_t> StartTimeOf(std::int64_t id) const {
    for (std::size_t i = 0; i < links.size(); ++i) {
      if (links[i].id == id) return start_times[i];
    }
    return std::nullopt;
  }
};

Snapshot TakeSnapshot() {
  DIR* const proc = ::opendir("/proc");
  if (proc == nullptr) posix::ThrowErrno(errno, "cannot list the processes in /proc");
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(proc, ::closedir);
  Snapshot snapshot;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long long id = std::strtoll(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    if (const std::optional<ProcStat> stat = ReadProcStat(id)) {
      snapshot.links.push_back({id, stat->parent_id});
      snapshot.start_times.push_back(stat->start_time);
    }
  }
  return snapshot;
}

// pidfd_open and pidfd_send_signal by number: not every C library declares
// them (and some not for C++).
int OpenPidfd(pid_t id) { return static_cast<int>(::syscall(SYS_pidfd_open, id, 0)); }

int SendKill(int pidfd) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0));
}

// Sends SIGKILL to `member` if its id still names the process of the
// snapshot. Raises when a running process refuses it.
void KillMember(const TreeMember& member) {
  const pid_t id = static_cast<pid_t>(member.id);
  const int fd = OpenPidfd(id);
  if (fd < 0) {
    if (errno == ESRCH) return;  // gone
    if (errno != ENOSYS) posix::ThrowErrno(errno, "cannot reach process " + std::to_string(id));
    // A kernel without pidfds: the check and the signal are not one step.
    const std::optional<ProcStat> stat = ReadProcStat(id);
    if (!stat || stat->start_time != member.start_time) return;
    if (::kill(id, SIGKILL) != 0 && errno != ESRCH) {
      posix::ThrowErrno(errno, "cannot end process " + std::to_string(id));
    }
    return;
  }
  const Descriptor process(fd);
  // The pidfd holds whichever process had the id when it was opened; the
  // same start time afterwards shows that it is the snapshot's.
  const std::optional<ProcStat> stat = ReadProcStat(id);
  if (!stat || stat->start_time != member.start_time) return;
  if (SendKill(process.get()) != 0 && errno != ESRCH) {
    posix::ThrowErrno(errno, "cannot end process " + std::to_string(id));
  }
}

class PosixProcesses;

class PosixProcess final : public Process {
 public:
  PosixProcess(pid_t pid, PosixProcesses& owner) : pid_(pid), owner_(owner) {}

  std::int64_t Id() const override { return pid_; }

  void Wait() override;

 private:
  friend class PosixProcesses;

  const pid_t pid_;
  PosixProcesses& owner_;
  // Held while the process is reaped and while its tree is ended: once it is
  // reaped its id may name another process.
  std::mutex mutex_;
  bool reaped_ = false;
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
    RefuseNul(executable);
    const posix::SpawnArguments argv(executable, arguments);
    pid_t pid = 0;
    const std::lock_guard lock(mutex_);
    const int err = ::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.argv(), environ);
    if (err != 0) posix::ThrowErrno(err, "cannot start '" + executable + "'");
    started_.insert(pid);
    return std::make_unique<PosixProcess>(pid, *this);
  }

  void KillProcessTree(Process& process) override {
    auto* const root = dynamic_cast<PosixProcess*>(&process);
    if (root == nullptr) {
      throw Error(ErrorKind::kInvalidCast, "the process was not started by this platform");
    }
    const std::lock_guard lock(root->mutex_);
    std::optional<Error> failure;
    // The started process first, without waiting for a snapshot: until it is
    // reaped its id cannot name another process.
    if (!root->reaped_ && ::kill(root->pid_, SIGKILL) != 0 && errno != ESRCH) {
      try {
        posix::ThrowErrno(errno, "cannot end process " + std::to_string(root->pid_));
      } catch (const Error& error) {
        failure = error;
      }
    }
    std::set<std::pair<std::int64_t, std::uint64_t>> signalled;
    for (int round = 0; round < kMaxKillRounds; ++round) {
      const Snapshot snapshot = TakeSnapshot();
      std::vector<TreeMember> tree = Roots(snapshot, root->reaped_ ? 0 : root->pid_);
      GrowProcessTree(tree, snapshot.links,
                      [&snapshot](std::int64_t id) { return snapshot.StartTimeOf(id); });
      bool found_new = false;
      for (const TreeMember& member : tree) {
        if (!signalled.insert({member.id, member.start_time}).second) continue;
        found_new = true;
        try {
          KillMember(member);
        } catch (const Error& error) {
          if (!failure) failure = error;
        }
      }
      if (!found_new) break;
    }
    if (failure) throw *failure;
  }

  // `pid` was reaped: its id is free for others.
  void Forget(pid_t pid) {
    const std::lock_guard lock(mutex_);
    started_.erase(pid);
  }

 private:
  // Where the tree starts: the process `root` (0 once it has been reaped),
  // and every child of this process that it did not start itself, which it
  // adopted as an orphan.
  std::vector<TreeMember> Roots(const Snapshot& snapshot, pid_t root) {
    const std::int64_t self = ::getpid();
    std::vector<TreeMember> roots;
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < snapshot.links.size(); ++i) {
      const ProcessLink& link = snapshot.links[i];
      const bool adopted = link.parent_id == self && started_.count(link.id) == 0;
      if (link.id == root || adopted) roots.push_back({link.id, snapshot.start_times[i]});
    }
    return roots;
  }

  std::mutex mutex_;
  std::set<std::int64_t> started_;  // started and not yet reaped
};

void PosixProcess::Wait() {
  if (reaped_) return;  // only the waiting thread sets it
  // Waited for without reaping, so that the id stays this process's while a
  // tree kill may still be using it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) posix::ThrowErrno(errno, "cannot wait for process " + std::to_string(pid_));
  }
  const std::lock_guard lock(mutex_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) posix::ThrowErrno(errno, "cannot wait for process " + std::to_string(pid_));
  }
  reaped_ = true;
  owner_.Forget(pid_);
}

}  // namespace

Processes& SystemProcesses() {
  static PosixProcesses processes;
  return processes;
}

}  // namespace platform
