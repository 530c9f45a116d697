/*
 * Answers where the launcher's standard folders lie: the folder that holds the running executable,
 * the shell's known folders by id, and the temporary folder. The calls that report a needed size
 * are made in grow-and-retry loops, and their wide results are converted to narrow text. Two
 * KnownFolder values have no Windows id and give the empty path. SystemFolders returns one static
 * Win32Folders.
 */
#include "platform/folders.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "errors/error.h"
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
constexpr GUID kDesktop = {
    0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
constexpr GUID kDocuments = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
constexpr GUID kDownloads = {
    0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};
constexpr GUID kMusic = {
    0x4BD8D571, 0x6D19, 0x48D3, {0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43}};
constexpr GUID kPictures = {
    0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};
constexpr GUID kVideos = {
    0x18989B1D, 0x99B5, 0x455B, {0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC}};
constexpr GUID kSavedGames = {
    0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}};
constexpr GUID kTemplates = {
    0xA63293E8, 0x664E, 0x48DB, {0xA0, 0x79, 0xDF, 0x75, 0x9E, 0x05, 0x09, 0xF7}};
constexpr GUID kPublic = {
    0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}};

// The id of a known folder; nothing for those that Windows does not have
// (their content lies in the local application-data folder).
const GUID* IdOf(KnownFolder folder) {
  // Every enumerator has a case; the return after the switch covers values outside the enum.
  switch (folder) {
    case KnownFolder::kRoamingAppData: return &kRoamingAppData;
    case KnownFolder::kLocalAppData: return &kLocalAppData;
    case KnownFolder::kCommonAppData: return &kProgramData;
    case KnownFolder::kUserProfile: return &kProfile;
    case KnownFolder::kDesktop: return &kDesktop;
    case KnownFolder::kDocuments: return &kDocuments;
    case KnownFolder::kDownloads: return &kDownloads;
    case KnownFolder::kMusic: return &kMusic;
    case KnownFolder::kPictures: return &kPictures;
    case KnownFolder::kVideos: return &kVideos;
    case KnownFolder::kSavedGames: return &kSavedGames;
    case KnownFolder::kTemplates: return &kTemplates;
    case KnownFolder::kPublic: return &kPublic;
    case KnownFolder::kUserCache:
    case KnownFolder::kUserState: return nullptr;
  }
  return nullptr;
}

// Frees the text that SHGetKnownFolderPath allocates on every return path; CoTaskMemFree does
// nothing with null.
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
    // GetModuleFileNameW truncates when the buffer is too small and returns the buffer's size, so
    // only length < size means a whole path. Otherwise the buffer is doubled.
    // "C:\Games\launcher.exe" gives "C:\Games\". A path with no separator gives npos + 1 == 0, so
    // the result is the empty string.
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
    const GUID* id = IdOf(folder);
    if (id == nullptr) return {};
    TaskMemory path;
    // A success with no text is treated like a failure.
    if (FAILED(::SHGetKnownFolderPath(*id, 0, nullptr, &path.text)) || path.text == nullptr) {
      return {};
    }
    return Narrow(path.text, std::wcslen(path.text));
  }

  std::string TemporaryFolder() override {
    // Looked up once per process. Where kernel32 lacks GetTempPath2W this is null, and
    // GetTempPathW is used instead.
    static const auto get_temp_path2 =
        win32::LookUpEntryPoint<GetTempPath2WFunction>(L"kernel32.dll", "GetTempPath2W");
    // Both functions return the length without the terminator when the path fits, and the size
    // they need otherwise, so length < size means the path is complete and anything else resizes
    // the buffer to length + 1.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
      const DWORD size = static_cast<DWORD>(buffer.size());
      const DWORD length = get_temp_path2 != nullptr ? get_temp_path2(size, buffer.data())
                                                     : ::GetTempPathW(size, buffer.data());
      if (length == 0) ThrowWin32Error(::GetLastError(), "cannot get the temporary folder");
      if (length < size) {
        // The path is made full, and a trailing separator is added when missing so that callers
        // can append a name, as in "C:\Temp" → "C:\Temp\".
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
