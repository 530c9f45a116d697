// Processes on Windows. A process tree is ended from Toolhelp snapshots: a
// process joins the tree when its parent id is a member's and it was created
// no earlier than that member, since the id of a parent that ended may have
// gone to a later process (platform/process_tree.h). Each member is opened
// once and its handle kept until the end, so that its id cannot go to
// another process meanwhile; the root is the started process's own handle.
// Members are ended as they are found, the root first, and snapshots are
// repeated until one finds no new member.

#include <windows.h>
#include <tlhelp32.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/process_tree.h"
#include "platform/system_parts.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::Narrow;
using win32::ThrowWin32Error;
using win32::UniqueHandle;
using win32::Widen;

// Snapshots taken at most while ending one tree.
constexpr int kMaxKillRounds = 64;

std::optional<std::uint64_t> CreationTimeOf(HANDLE process) {
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return std::nullopt;
  return (static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

std::vector<ProcessLink> TakeSnapshot() {
  const UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) ThrowWin32Error(::GetLastError(), "cannot list the processes");
  std::vector<ProcessLink> links;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    links.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
  }
  return links;
}

// Ends the process with exit code -1; one that has already ended counts as
// ended. Records the first failure in `failure`.
void Terminate(HANDLE process, std::int64_t id, std::optional<Error>& failure) {
  if (::TerminateProcess(process, static_cast<UINT>(-1))) return;
  const DWORD error = ::GetLastError();
  if (::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
  if (failure) return;
  try {
    ThrowWin32Error(error, "cannot end process " + std::to_string(id));
  } catch (const Error& raised) {
    failure = raised;
  }
}

class Win32Process final : public Process {
 public:
  Win32Process(HANDLE handle, DWORD id) : handle_(handle), id_(id) {}
  ~Win32Process() override { ::CloseHandle(handle_); }
  Win32Process(const Win32Process&) = delete;
  Win32Process& operator=(const Win32Process&) = delete;

  std::int64_t Id() const override { return id_; }
  HANDLE handle() const { return handle_; }

  void Wait() override {
    if (::WaitForSingleObject(handle_, INFINITE) == WAIT_FAILED) {
      ThrowWin32Error(::GetLastError(), "cannot wait for process " + std::to_string(id_));
    }
  }

 private:
  HANDLE handle_;
  DWORD id_;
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
  // passed on, no creation flags, and the launcher's environment, current
  // folder and console.
  std::unique_ptr<Process> StartProcess(const std::string& executable,
                                        const std::string& arguments) override {
    std::wstring command_line = L"\"" + win32::WidePath(executable) + L"\" " + Widen(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &started)) {
      ThrowWin32Error(::GetLastError(), "cannot start '" + executable + "'");
    }
    ::CloseHandle(started.hThread);
    return std::make_unique<Win32Process>(started.hProcess, started.dwProcessId);
  }

  void KillProcessTree(Process& process) override {
    const auto* const root = dynamic_cast<Win32Process*>(&process);
    if (root == nullptr) {
      throw Error(ErrorKind::kInvalidCast, "the process was not started by this platform");
    }
    const std::optional<std::uint64_t> root_created = CreationTimeOf(root->handle());
    if (!root_created) {
      ThrowWin32Error(::GetLastError(), "cannot ask process " + std::to_string(root->Id()));
    }
    std::optional<Error> failure;
    Terminate(root->handle(), root->Id(), failure);

    // Every process opened so far by id, with its creation time; a process
    // that did not join keeps its entry too, so it is not opened again.
    struct Opened {
      UniqueHandle handle;
      std::uint64_t created = 0;
      bool ended = false;
    };
    std::map<std::int64_t, Opened> opened;
    const auto creation_time_of = [&opened](std::int64_t id) -> std::optional<std::uint64_t> {
      if (const auto found = opened.find(id); found != opened.end()) return found->second.created;
      UniqueHandle handle(
          ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                        static_cast<DWORD>(id)));
      // A process that has ended, or one this process may not open: it
      // cannot be shown to be of the tree.
      if (!handle.valid()) return std::nullopt;
      const std::optional<std::uint64_t> created = CreationTimeOf(handle.get());
      if (!created) return std::nullopt;
      opened[id] = Opened{std::move(handle), *created};
      return created;
    };
    for (int round = 0; round < kMaxKillRounds; ++round) {
      std::vector<TreeMember> tree = {{root->Id(), *root_created}};
      GrowProcessTree(tree, TakeSnapshot(), creation_time_of);
      bool found_new = false;
      for (const TreeMember& member : tree) {
        const auto found = opened.find(member.id);
        if (found == opened.end() || found->second.ended) continue;
        found->second.ended = true;
        found_new = true;
        Terminate(found->second.handle.get(), member.id, failure);
      }
      if (!found_new) break;
    }
    if (failure) throw *failure;
  }
};

}  // namespace

Processes& SystemProcesses() {
  static Win32Processes processes;
  return processes;
}

}  // namespace platform
