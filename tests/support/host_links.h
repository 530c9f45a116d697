#ifndef TESTS_SUPPORT_HOST_LINKS_H_
#define TESTS_SUPPORT_HOST_LINKS_H_

// Windows only, for tests under Wine: symbolic links of the host system.
// Wine makes no links of its own (CreateSymbolicLinkW reports success and
// makes nothing; junctions are not supported), but shows a host's links: a
// folder link as a folder with the reparse-point attribute, a file link as a
// plain file, and follows both when they are opened. Tests make them by
// starting the host's own `ln` and `rm`, which Wine can run.

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win32/handle.h"

namespace testing::support {

namespace host_links_detail {

// The host path of a Windows path: Wine's own kernel32 export, missing on
// Windows. Null when there is none.
inline std::string HostPath(const std::filesystem::path& path) {
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  const FARPROC address =
      kernel32 ? ::GetProcAddress(kernel32, "wine_get_unix_file_name") : nullptr;
  if (address == nullptr) return {};
  UnixFileName unix_file_name = nullptr;
  static_assert(sizeof unix_file_name == sizeof address);
  std::memcpy(&unix_file_name, &address, sizeof address);
  struct FreeOnHeap {
    void operator()(char* memory) const { ::HeapFree(::GetProcessHeap(), 0, memory); }
  };
  const std::unique_ptr<char, FreeOnHeap> name(unix_file_name(path.wstring().c_str()));
  return name ? std::string(name.get()) : std::string();
}

// Starts the host program `program` (a Windows path to it) with
// `arguments`, and waits until `done` says its work is there: Wine does not
// report a host program's end or status reliably.
template <class Done>
bool RunHost(const wchar_t* program, const std::wstring& arguments, Done done) {
  std::wstring command_line = std::wstring(program) + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    return false;
  }
  const platform::win32::UniqueHandle thread(started.hThread);
  const platform::win32::UniqueHandle process(started.hProcess);
  for (int wait = 0; wait < 500; ++wait) {
    if (done()) return true;
    ::Sleep(10);
  }
  return false;
}

inline bool Exists(const std::filesystem::path& path) {
  return ::GetFileAttributesW(path.wstring().c_str()) != INVALID_FILE_ATTRIBUTES ||
         ::GetLastError() != ERROR_FILE_NOT_FOUND;
}

inline std::wstring Quoted(const std::string& host_path) {
  return L"\"" + std::filesystem::path(host_path).wstring() + L"\"";
}

}  // namespace host_links_detail

// Makes a host symbolic link at `link` that leads to `target`; false where
// the system is no Wine or cannot make it.
inline bool MakeHostLink(const std::filesystem::path& target, const std::filesystem::path& link) {
  using namespace host_links_detail;
  const std::string host_target = HostPath(target);
  const std::string host_link = HostPath(link);
  if (host_target.empty() || host_link.empty()) return false;
  return RunHost(L"Z:\\bin\\ln", L"-s " + Quoted(host_target) + L" " + Quoted(host_link),
                 [&] { return Exists(link); });
}

// Removes a host link that MakeHostLink made (Wine cannot remove it without
// touching what it leads to).
inline void RemoveHostLink(const std::filesystem::path& link) {
  using namespace host_links_detail;
  const std::string host_link = HostPath(link);
  if (!host_link.empty()) {
    RunHost(L"Z:\\bin\\rm", L"-f " + Quoted(host_link), [&] { return !Exists(link); });
  }
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_HOST_LINKS_H_
