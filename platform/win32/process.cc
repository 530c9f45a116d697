#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/system_parts.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::Narrow;
using win32::ThrowWin32Error;
using win32::Widen;

class Win32Process final : public Process {
 public:
  Win32Process(HANDLE handle, DWORD id) : handle_(handle), id_(id) {}
  ~Win32Process() override { ::CloseHandle(handle_); }
  Win32Process(const Win32Process&) = delete;
  Win32Process& operator=(const Win32Process&) = delete;

  std::int64_t Id() const override { return id_; }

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
    std::wstring command_line = L"\"" + Widen(executable) + L"\" " + Widen(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &started)) {
      ThrowWin32Error(::GetLastError(), "cannot start '" + executable + "'");
    }
    ::CloseHandle(started.hThread);
    return std::make_unique<Win32Process>(started.hProcess, started.dwProcessId);
  }
};

}  // namespace

Processes& SystemProcesses() {
  static Win32Processes processes;
  return processes;
}

}  // namespace platform
