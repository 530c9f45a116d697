// Processes on Windows. A game is created suspended, put into a job object of
// its own and only then resumed, so that every process it starts belongs to
// the job from its first instruction on, also once its parent has ended. The
// job lets a process break away when it asks to (programs that make jobs of
// their own, as Chromium does on Windows 7, need that); such a process is
// reached by the parent-id walk below. Where the launcher sits in a job that
// cannot hold another (Windows 7), the game runs without a job of its own.
//
// A tree is ended in passes (EndProcessTree). Each pass terminates the job
// and walks the processes that descend from the game by parent id, found in
// a snapshot of the system's processes that gives each one's creation time:
// a process joins only when it was created no earlier than its parent, since
// the id of a parent that ended may have gone to a later process
// (platform/process_tree.h). Each member is opened once and kept open, so
// that its id cannot go to another process meanwhile, and terminated; the
// root is the started process's own handle. A member that runs and cannot be
// opened or terminated fails the kill. Passes go on until neither the job
// nor the walk has a process that runs.

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/process_tree.h"
#include "platform/processes.h"
#include "platform/system_parts.h"
#include "platform/win32/binding.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::Narrow;
using win32::ThrowWin32Error;
using win32::UniqueHandle;
using win32::Widen;
using win32::Win32Error;

constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr UINT kKilledExitCode = static_cast<UINT>(-1);

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::optional<std::uint64_t> CreationTimeOf(HANDLE process) {
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return std::nullopt;
  return Ticks(creation);
}

bool HasEnded(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// The system's processes with their parent ids and creation times.
struct Snapshot {
  std::vector<ProcessLink> links;
  std::map<std::int64_t, std::uint64_t> created;
};

Snapshot TakeSnapshot() {
  using QueryFunction = LONG(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  static const QueryFunction query =
      win32::BindEntryPoint<QueryFunction>(L"ntdll.dll", "NtQuerySystemInformation");
  // 512 KiB to begin with, 8-byte aligned as the records need.
  std::vector<std::uint64_t> buffer(std::size_t{64} * 1024);
  for (;;) {
    ULONG needed = 0;
    const auto bytes = static_cast<ULONG>(buffer.size() * sizeof buffer[0]);
    const LONG status = query(SystemProcessInformation, buffer.data(), bytes, &needed);
    if (status == kInfoLengthMismatch) {
      // More processes may come before the next call.
      buffer.resize((static_cast<std::size_t>(needed) + bytes) / sizeof buffer[0]);
      continue;
    }
    if (status < 0) {
      throw errors::Error(errors::ErrorKind::kPlatform, "cannot list the processes", status);
    }
    break;
  }
  Snapshot snapshot;
  const auto* at = reinterpret_cast<const BYTE*>(buffer.data());
  for (;;) {
    const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(at);
    const auto id =
        static_cast<std::int64_t>(reinterpret_cast<ULONG_PTR>(process->UniqueProcessId));
    snapshot.links.push_back({id, static_cast<std::int64_t>(reinterpret_cast<ULONG_PTR>(
                                      process->InheritedFromUniqueProcessId))});
    snapshot.created[id] = static_cast<std::uint64_t>(process->CreateTime.QuadPart);
    if (process->NextEntryOffset == 0) break;
    at += process->NextEntryOffset;
  }
  return snapshot;
}

// A job of its own for the suspended `process`, which may break away from it
// on request; none when this process sits in a job that cannot hold another.
UniqueHandle JobFor(HANDLE process) {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) ThrowWin32Error(::GetLastError(), "cannot create a job for the game");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
    ThrowWin32Error(::GetLastError(), "cannot set up the game's job");
  }
  if (!::AssignProcessToJobObject(job.get(), process)) {
    const DWORD error = ::GetLastError();
    BOOL in_job = FALSE;
    if (error == ERROR_ACCESS_DENIED && ::IsProcessInJob(::GetCurrentProcess(), nullptr, &in_job) &&
        in_job) {
      return UniqueHandle();
    }
    ThrowWin32Error(error, "cannot put the game in its job");
  }
  return job;
}

class Win32Process final : public Process {
 public:
  Win32Process(UniqueHandle handle, DWORD id, UniqueHandle job)
      : handle_(std::move(handle)), id_(id), job_(std::move(job)) {}

  std::int64_t Id() const override { return id_; }
  HANDLE handle() const { return handle_.get(); }
  HANDLE job() const { return job_.get(); }  // null without one

  void Wait() override {
    if (::WaitForSingleObject(handle_.get(), INFINITE) == WAIT_FAILED) {
      ThrowWin32Error(::GetLastError(), "cannot wait for process " + std::to_string(id_));
    }
  }

 private:
  const UniqueHandle handle_;
  const DWORD id_;
  const UniqueHandle job_;
};

// One kill of one tree: what it has opened, across its passes.
class TreeKill {
 public:
  explicit TreeKill(const Win32Process& root) : root_(root) {
    const std::optional<std::uint64_t> created = CreationTimeOf(root.handle());
    if (!created) {
      ThrowWin32Error(::GetLastError(), "cannot ask process " + std::to_string(root.Id()));
    }
    root_created_ = *created;
  }

  TreePass Pass() {
    TreePass pass;
    const auto refused = [&pass](DWORD error, const std::string& what) {
      if (!pass.refused) pass.refused = Win32Error(error, what);
    };
    if (root_.job() != nullptr && !::TerminateJobObject(root_.job(), kKilledExitCode)) {
      refused(::GetLastError(), "cannot end the game's job");
    }
    End(root_.handle(), root_.Id(), pass);

    const Snapshot snapshot = TakeSnapshot();
    std::vector<TreeMember> tree = {{root_.Id(), root_created_}};
    GrowProcessTree(tree, snapshot.links, [&snapshot](std::int64_t id) {
      const auto found = snapshot.created.find(id);
      return found == snapshot.created.end() ? std::nullopt
                                             : std::optional<std::uint64_t>(found->second);
    });
    for (std::size_t i = 1; i < tree.size(); ++i) {
      const TreeMember& member = tree[i];
      auto found = opened_.find(member.id);
      if (found == opened_.end()) {
        UniqueHandle handle(
            ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                          FALSE, static_cast<DWORD>(member.id)));
        if (!handle.valid()) {
          const DWORD error = ::GetLastError();
          if (error != ERROR_INVALID_PARAMETER) {  // that one: it has ended
            refused(error, "cannot reach process " + std::to_string(member.id));
          }
          continue;
        }
        // The id may have gone to another process since the snapshot.
        if (CreationTimeOf(handle.get()) != member.start_time) continue;
        found = opened_.emplace(member.id, std::move(handle)).first;
      }
      End(found->second.get(), member.id, pass);
    }

    if (root_.job() != nullptr) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
      if (::QueryInformationJobObject(root_.job(), JobObjectBasicAccountingInformation, &accounting,
                                      sizeof accounting, nullptr)) {
        pass.ending += accounting.ActiveProcesses;
      } else {
        refused(::GetLastError(), "cannot ask the game's job");
      }
    }
    return pass;
  }

 private:
  // Terminates `process` when it still runs, and notes it in `pass`.
  static void End(HANDLE process, std::int64_t id, TreePass& pass) {
    if (HasEnded(process)) return;
    if (!::TerminateProcess(process, kKilledExitCode)) {
      const DWORD error = ::GetLastError();
      if (HasEnded(process)) return;
      if (!pass.refused)
        pass.refused = Win32Error(error, "cannot end process " + std::to_string(id));
      return;
    }
    ++pass.ending;
  }

  const Win32Process& root_;
  std::uint64_t root_created_ = 0;
  std::map<std::int64_t, UniqueHandle> opened_;
};

class Win32Processes final : public Processes {
 public:
  std::int64_t OwnProcessId() override { return ::GetCurrentProcessId(); }

  std::string OwnProcessName() override {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      DWORD length = static_cast<DWORD>(buffer.size());
      if (::QueryFullProcessImageNameW(::GetCurrentProcess(), 0, buffer.data(), &length)) {
        return ProcessNameOf(PathStyle::kWindows, Narrow(buffer.data(), length));
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 32768) {
        ThrowWin32Error(error, "cannot get the launcher's process name");
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  std::string ExecutableExtension() const override { return ".exe"; }

  // The command line is the quoted executable path, one space and the
  // argument string; no separate application name, inheritable handles
  // passed on, and the launcher's environment, current folder and console.
  // Created suspended, so that it runs only once it is in its job.
  std::unique_ptr<Process> StartProcess(const std::string& executable,
                                        const std::string& arguments) override {
    std::wstring command_line = L"\"" + win32::WidePath(executable) + L"\" " + Widen(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &started)) {
      ThrowWin32Error(::GetLastError(), "cannot start '" + executable + "'");
    }
    UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    // A failure before it runs ends it, before it has run a single instruction.
    struct EndUnlessResumed {
      HANDLE process;
      bool resumed = false;
      ~EndUnlessResumed() {
        if (!resumed) ::TerminateProcess(process, kKilledExitCode);
      }
    } end_unless_resumed{process.get()};
    UniqueHandle job = JobFor(process.get());
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
      ThrowWin32Error(::GetLastError(), "cannot start '" + executable + "'");
    }
    end_unless_resumed.resumed = true;
    return std::make_unique<Win32Process>(std::move(process), started.dwProcessId, std::move(job));
  }

  void KillProcessTree(Process& process) override {
    const auto* const root = dynamic_cast<Win32Process*>(&process);
    if (root == nullptr) {
      throw errors::Error(errors::ErrorKind::kInvalidCast,
                          "the process was not started by this platform");
    }
    TreeKill kill(*root);
    EndProcessTree([&kill] { return kill.Pass(); });
  }
};

}  // namespace

Processes& SystemProcesses() {
  static Win32Processes processes;
  return processes;
}

}  // namespace platform
