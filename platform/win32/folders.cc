#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/platform.h"
#include "platform/system_parts.h"
#include "platform/win32/binding.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::FullPathName;
using win32::Narrow;
using win32::ThrowWin32Error;

// The known-folder ids, spelled out so that no import library is needed.
constexpr GUID kRoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
constexpr GUID kLocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
constexpr GUID kProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
constexpr GUID kProfile = {
    0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};

const GUID& IdOf(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::kRoamingAppData: return kRoamingAppData;
    case KnownFolder::kLocalAppData: return kLocalAppData;
    case KnownFolder::kCommonAppData: return kProgramData;
    case KnownFolder::kUserProfile: return kProfile;
  }
  return kProfile;
}

struct TaskMemory {
  ~TaskMemory() { ::CoTaskMemFree(text); }
  wchar_t* text = nullptr;
};

// GetTempPath2W (newer Windows) gives a system process its own temporary
// folder; older systems only have GetTempPathW.
using GetTempPath2WFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

class Win32Folders final : public Folders {
 public:
  std::string BaseFolder() override {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD length =
          ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) ThrowWin32Error(::GetLastError(), "cannot get the launcher's path");
      if (length < buffer.size()) {
        const std::string path = Narrow(buffer.data(), length);
        return path.substr(0, path.find_last_of("\\/") + 1);
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  // Asked without flags: nothing is created, and a folder that does not exist
  // (or any other failure) gives the empty path.
  std::string KnownFolderPath(KnownFolder folder) override {
    TaskMemory path;
    if (FAILED(::SHGetKnownFolderPath(IdOf(folder), 0, nullptr, &path.text)) ||
        path.text == nullptr) {
      return {};
    }
    return Narrow(path.text, std::wcslen(path.text));
  }

  std::string TemporaryFolder() override {
    static const auto get_temp_path2 =
        win32::LookUpEntryPoint<GetTempPath2WFunction>(L"kernel32.dll", "GetTempPath2W");
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
      const DWORD size = static_cast<DWORD>(buffer.size());
      const DWORD length = get_temp_path2 != nullptr ? get_temp_path2(size, buffer.data())
                                                     : ::GetTempPathW(size, buffer.data());
      if (length == 0) ThrowWin32Error(::GetLastError(), "cannot get the temporary folder");
      if (length < size) {
        std::wstring folder = FullPathName(std::wstring(buffer.data(), length));
        if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
        return Narrow(folder);
      }
      buffer.resize(length + 1);
    }
  }
};

}  // namespace

Folders& SystemFolders() {
  static Win32Folders folders;
  return folders;
}

}  // namespace platform
