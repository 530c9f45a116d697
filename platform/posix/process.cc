// Processes on posix. A game is started with posix_spawn (no shell, no search
// along PATH); its arguments are split from the argument string by the
// Windows C runtime's rules, so it receives what it would receive on Windows.
// Every descriptor this system opens is close-on-exec, so the game inherits
// only the standard streams (and whatever the launcher itself inherited).
//
// The launcher is a child subreaper (MainThread): a process below it whose
// parent ends is handed to it instead of to init. Once a subreaper has
// started a process, a reaper thread reaps every other child of it as soon
// as that child ends, so that adopted orphans leave no zombies behind. A
// started process is left to its own Wait, so its id stays its own until the
// road is done with it.
//
// A tree is ended in passes (EndProcessTree) under the lock that reaping
// takes, so that the ids of this process's own children stay theirs during a
// pass. A pass sends SIGKILL to each running child of this process (the
// started process until it is reaped, and every adopted orphan: the launcher
// starts nothing else) as soon as it finds it, then to their descendants,
// level by level. Children are read from the kernel's lists
// (/proc/<id>/task/*/children), or, where the kernel keeps none, from one scan
// of /proc per pass. A descendant is signalled through a pidfd, and only when
// the process behind the pidfd names the member it was found under as its
// parent while that member has not ended: the id cannot have gone to a
// process outside the tree then. A killed process hands its children to this
// one, so each pass finds what the one before left, until a pass finds
// nothing running.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errno_error.h"
#include "platform/posix/executable_image.h"
#include "platform/posix/folder_listing.h"
#include "platform/posix/spawn_arguments.h"
#include "platform/process_tree.h"
#include "platform/processes.h"
#include "platform/system_parts.h"

extern char** environ;

namespace platform {
namespace {

using posix::Descriptor;

struct ProcStat {
  pid_t parent = 0;
  char state = '?';
};

// A zombie, or a process on its way out of the process table.
bool HasEnded(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

// The parent and state of process `id` from /proc/<id>/stat; nothing when it
// has gone.
std::optional<ProcStat> ReadProcStat(pid_t id) {
  const std::string path = "/proc/" + std::to_string(id) + "/stat";
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  // The fields that matter come early; the name is at most 16 bytes.
  char buffer[256];
  ssize_t size = 0;
  do {
    size = ::read(fd.get(), buffer, sizeof buffer - 1);
  } while (size < 0 && errno == EINTR);
  if (size <= 0) return std::nullopt;
  buffer[size] = '\0';
  // "id (name) state parent ...": the name may hold anything, ')' included,
  // so the fields are counted from its last ')'.
  const std::string_view text(buffer, static_cast<std::size_t>(size));
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string_view::npos || name_end + 4 >= text.size()) return std::nullopt;
  ProcStat stat;
  stat.state = text[name_end + 2];
  stat.parent = static_cast<pid_t>(std::strtol(buffer + name_end + 4, nullptr, 10));
  return stat;
}

// Calls `found` with each number that names a process or thread in `folder`
// (a folder of /proc). False, with errno set, when the folder cannot be read.
bool ForEachId(const std::string& folder, const std::function<void(pid_t)>& found) {
  const posix::FolderListing listing = posix::OpenListing(folder);
  if (!listing) return false;
  while (const dirent* entry = ::readdir(listing.get())) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0') found(static_cast<pid_t>(id));
  }
  return true;
}

// Whether the kernel keeps children lists (CONFIG_PROC_CHILDREN).
bool KernelListsChildren() {
  static const bool lists =
      ::access(("/proc/self/task/" + std::to_string(::getpid()) + "/children").c_str(), F_OK) == 0;
  return lists;
}

// Adds the children of `parent` to `children`, as its threads' children lists
// name them. False, with errno set, when its threads cannot be listed (it has
// gone, for one).
bool ListChildren(pid_t parent, std::vector<pid_t>& children) {
  const std::string tasks = "/proc/" + std::to_string(parent) + "/task/";
  return ForEachId(tasks, [&](pid_t task) {
    const Descriptor fd(
        ::open((tasks + std::to_string(task) + "/children").c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return;  // the thread has ended
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t size = ::read(fd.get(), buffer, sizeof buffer);
      if (size < 0 && errno == EINTR) continue;
      if (size <= 0) break;
      text.append(buffer, static_cast<std::size_t>(size));
    }
    const char* at = text.c_str();
    for (char* end = nullptr;; at = end) {
      const long id = std::strtol(at, &end, 10);
      if (end == at) break;
      children.push_back(static_cast<pid_t>(id));
    }
  });
}

// pidfd_open and pidfd_send_signal by number: not every C library declares
// them (and some not for C++).
int OpenPidfd(pid_t id) { return static_cast<int>(::syscall(SYS_pidfd_open, id, 0)); }

int SendKill(int pidfd) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0));
}

// Whether the process behind `pidfd` has ended.
bool HasExited(int pidfd) {
  pollfd wait{pidfd, POLLIN, 0};
  return ::poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN) != 0;
}

bool IsChildSubreaper() {
  int subreaper = 0;
  return ::prctl(PR_GET_CHILD_SUBREAPER, &subreaper) == 0 && subreaper != 0;
}

class PosixProcesses;

class PosixProcess final : public Process {
 public:
  PosixProcess(pid_t pid, PosixProcesses& owner) : pid_(pid), owner_(owner) {}
  ~PosixProcess() override;
  PosixProcess(const PosixProcess&) = delete;
  PosixProcess& operator=(const PosixProcess&) = delete;

  std::int64_t Id() const override { return pid_; }
  void Wait() override;

 private:
  friend class PosixProcesses;

  const pid_t pid_;
  PosixProcesses& owner_;
  bool reaped_ = false;  // guarded by the owner's lock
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
    // Held until the process is known as started, so that the reaper never
    // takes it.
    const std::lock_guard lock(mutex_);
    if (!reaping_ && IsChildSubreaper()) {
      try {
        std::thread([this] { Reap(); }).detach();
      } catch (const std::system_error& error) {
        throw errors::Error(
            errors::ErrorKind::kPlatform,
            std::string("cannot start reaping the launcher's children: ") + error.what());
      }
      reaping_ = true;
    }
    pid_t pid = 0;
    const int err = ::posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.argv(), environ);
    if (err != 0) posix::ThrowErrno(err, "cannot start '" + executable + "'");
    started_.insert(pid);
    ++starts_;
    changed_.notify_all();
    return std::make_unique<PosixProcess>(pid, *this);
  }

  void KillProcessTree(Process& process) override {
    auto* const root = dynamic_cast<PosixProcess*>(&process);
    if (root == nullptr) {
      throw errors::Error(errors::ErrorKind::kInvalidCast,
                          "the process was not started by this platform");
    }
    EndProcessTree([&] {
      const std::lock_guard lock(mutex_);
      return EndingPass(root->reaped_ ? 0 : root->pid_);
    });
  }

  void Wait(PosixProcess& process) {
    // Waited for without reaping, so that the id stays the process's own
    // while a tree kill may still be using it.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(process.pid_), &info, WEXITED | WNOWAIT) != 0) {
      const int err = errno;
      if (err == EINTR) continue;
      const std::lock_guard lock(mutex_);
      if (process.reaped_) return;
      posix::ThrowErrno(err, "cannot wait for process " + std::to_string(process.pid_));
    }
    const std::lock_guard lock(mutex_);
    if (process.reaped_) return;
    while (::waitid(P_PID, static_cast<id_t>(process.pid_), &info, WEXITED) != 0) {
      if (errno != EINTR) {
        posix::ThrowErrno(errno, "cannot wait for process " + std::to_string(process.pid_));
      }
    }
    process.reaped_ = true;
    started_.erase(process.pid_);
    changed_.notify_all();
  }

  // `process` goes: when it ends, the reaper reaps it like any other child.
  void Release(PosixProcess& process) {
    const std::lock_guard lock(mutex_);
    if (process.reaped_) return;
    started_.erase(process.pid_);
    changed_.notify_all();
  }

 private:
  // The reaper thread: every child that ends and that this process did not
  // start is reaped at once; a started one is left to its Wait.
  void Reap() {
    for (;;) {
      std::uint64_t starts = 0;
      {
        const std::lock_guard lock(mutex_);
        starts = starts_;
      }
      siginfo_t info{};
      if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        if (err != ECHILD) return;  // nothing else can fail; reaping ends
        // No child at all, so no orphan can come either until a start.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return starts_ != starts; });
        continue;
      }
      std::unique_lock lock(mutex_);
      const pid_t id = info.si_pid;
      if (started_.count(id) != 0) {
        changed_.wait(lock, [&] { return started_.count(id) == 0; });
        continue;
      }
      siginfo_t reaped{};
      ::waitid(P_PID, static_cast<id_t>(id), &reaped, WEXITED | WNOHANG);
    }
  }

  // One pass over the tree below this process; under `mutex_`. `root` is the
  // started process, 0 once it has been reaped.
  TreePass EndingPass(pid_t root) {
    const pid_t self = ::getpid();
    TreePass pass;
    struct Member {
      pid_t id;
      Descriptor pidfd;  // none for this process's own children
    };
    std::vector<Member> members;
    std::multimap<pid_t, pid_t> scanned;  // parent -> child, without children lists
    const auto refuse = [&](errors::Error error) {
      if (!pass.refused) pass.refused = std::move(error);
    };
    const auto refused = [&](int err, pid_t id) {
      refuse(posix::ErrnoError(err, "cannot end process " + std::to_string(id)));
    };
    // The started process first, by its id, which stays its own until it is
    // reaped; whether it has ended is asked without reaping it.
    if (root != 0) {
      siginfo_t exited{};
      if (::waitid(P_PID, static_cast<id_t>(root), &exited, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          exited.si_pid != root) {
        if (::kill(root, SIGKILL) == 0) {
          ++pass.ending;
          members.push_back({root, Descriptor(-1)});
        } else if (errno != ESRCH) {
          refused(errno, root);
        }
      }
    }
    // Every other child of this process: while the reaper waits, its id is
    // its own.
    const auto own_child = [&](pid_t id, const ProcStat& stat) {
      if (HasEnded(stat.state)) return;
      if (id == root || started_.count(id) != 0) return;  // started by itself: another tree
      if (::kill(id, SIGKILL) != 0) {
        if (errno != ESRCH) refused(errno, id);
        return;
      }
      ++pass.ending;
      members.push_back({id, Descriptor(-1)});
    };
    const bool lists = KernelListsChildren();
    bool listed = false;
    if (lists) {
      std::vector<pid_t> own;
      listed = ListChildren(self, own);
      for (const pid_t id : own) {
        if (const std::optional<ProcStat> stat = ReadProcStat(id)) own_child(id, *stat);
      }
    } else {
      listed = ForEachId("/proc", [&](pid_t id) {
        const std::optional<ProcStat> stat = ReadProcStat(id);
        if (!stat) return;
        if (stat->parent == self) {
          own_child(id, *stat);
        } else {
          scanned.emplace(stat->parent, id);
        }
      });
    }
    // Without a look at the processes below this one, nothing can be said
    // to have ended.
    if (!listed) refuse(posix::ErrnoError(errno, "cannot list the processes below this one"));

    for (std::size_t next = 0; next < members.size(); ++next) {
      const pid_t parent = members[next].id;
      std::vector<pid_t> children;
      if (lists) {
        ListChildren(parent, children);  // nothing when it has gone
      } else {
        const auto [first, last] = scanned.equal_range(parent);
        for (auto it = first; it != last; ++it) children.push_back(it->second);
      }
      for (const pid_t id : children) {
        Descriptor pidfd(OpenPidfd(id));
        if (pidfd.get() < 0) {
          // Without pidfds only this process's own children can be told
          // apart safely; the others come to it as their parents end.
          if (errno == ENOSYS) return pass;
          if (errno != ESRCH) refused(errno, id);
          continue;
        }
        const std::optional<ProcStat> stat = ReadProcStat(id);
        if (!stat || stat->parent != parent || HasEnded(stat->state)) continue;
        // Asked after the parent id was read: a member that has not ended
        // still owns the id it was found by.
        if (members[next].pidfd.get() >= 0 && HasExited(members[next].pidfd.get())) continue;
        if (SendKill(pidfd.get()) != 0) {
          if (errno != ESRCH) refused(errno, id);
          continue;
        }
        ++pass.ending;
        members.push_back({id, std::move(pidfd)});
      }
    }
    return pass;
  }

  // Held while a child is reaped, while a process is started, and during a
  // pass of a tree kill.
  std::mutex mutex_;
  std::condition_variable changed_;  // a start, a reap, a release
  std::set<pid_t> started_;          // started, not reaped, not released
  std::uint64_t starts_ = 0;
  bool reaping_ = false;
};

PosixProcess::~PosixProcess() { owner_.Release(*this); }

void PosixProcess::Wait() { owner_.Wait(*this); }

}  // namespace

Processes& SystemProcesses() {
  // Never destroyed: the reaper thread uses it until the process ends.
  static PosixProcesses* const processes = new PosixProcesses;
  return *processes;
}

}  // namespace platform
