// Deleting a folder tree on Windows. A folder that is a reparse point (a
// symbolic link, a junction, a mounted volume) is never entered: a link is
// removed with RemoveDirectoryW, which removes the link alone, and a mounted
// volume is unmounted first. A file link is deleted like a file.

#include "platform/tree_deletion.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/platform.h"
#include "platform/system_parts.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::ExtendedPath;
using win32::Narrow;
using win32::ThrowWin32Error;
using win32::Widen;

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::wstring Native(const std::string& path) { return ExtendedPath(Widen(path)); }

struct FindCloser {
  void operator()(HANDLE find) const { ::FindClose(find); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

// Owns what FindFirstFileExW returns; its failure value is no search to close.
FindHandle OwnFind(HANDLE find) {
  return FindHandle(find == INVALID_HANDLE_VALUE ? nullptr : find);
}

// Whether the mount-point reparse point at `path` carries a volume (rather
// than being a junction to a folder).
bool IsVolumeMountPoint(const std::string& path) {
  wchar_t volume[64];
  return ::GetVolumeNameForVolumeMountPointW((Native(path) + L"\\").c_str(), volume, 64) != 0;
}

ItemKind KindOfFound(const WIN32_FIND_DATAW& found, const std::string& path) {
  const DWORD attributes = found.dwFileAttributes;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ItemKind::kFile;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return ItemKind::kFolder;
  // For a reparse point, FindFirstFile reports its tag in dwReserved0.
  if (found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT && IsVolumeMountPoint(path)) {
    return ItemKind::kMountedVolume;
  }
  return ItemKind::kLink;
}

class Win32TreePrimitives final : public TreePrimitives {
 public:
  PathStyle Style() const override { return PathStyle::kWindows; }

  std::optional<ItemKind> KindOf(const std::string& path) override {
    WIN32_FIND_DATAW found{};
    const FindHandle find = OwnFind(::FindFirstFileExW(Native(path).c_str(), FindExInfoBasic,
                                                       &found, FindExSearchNameMatch, nullptr, 0));
    if (!find) {
      const DWORD error = ::GetLastError();
      if (IsGone(error)) return std::nullopt;
      // A drive or share root has no entry of its own to find.
      const DWORD attributes = ::GetFileAttributesW(Native(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return ItemKind::kFolder;
      }
      ThrowWin32Error(error, "cannot examine '" + path + "'");
    }
    return KindOfFound(found, path);
  }

  std::optional<std::vector<FolderItem>> List(const std::string& folder) override {
    WIN32_FIND_DATAW found{};
    const FindHandle find =
        OwnFind(::FindFirstFileExW((Native(folder) + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0));
    if (!find) {
      const DWORD error = ::GetLastError();
      if (IsGone(error)) return std::nullopt;
      ThrowWin32Error(error, "cannot list '" + folder + "'");
    }
    std::vector<FolderItem> items;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::string narrow = Narrow(name);
      items.push_back({narrow, KindOfFound(found, folder + "\\" + narrow)});
    } while (::FindNextFileW(find.get(), &found));
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) ThrowWin32Error(error, "cannot list '" + folder + "'");
    return items;
  }

  Removal RemoveFile(const std::string& path) override {
    const std::wstring native = Native(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      ::SetFileAttributesW(native.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (::DeleteFileW(native.c_str())) return Removal::kRemoved;
    const DWORD error = ::GetLastError();
    if (IsGone(error)) return Removal::kGone;
    ThrowWin32Error(error, "cannot delete '" + path + "'");
  }

  Removal RemoveLink(const std::string& path) override { return RemoveFolder(path); }

  Removal RemoveFolder(const std::string& path) override {
    if (::RemoveDirectoryW(Native(path).c_str())) return Removal::kRemoved;
    const DWORD error = ::GetLastError();
    if (IsGone(error)) return Removal::kGone;
    if (error == ERROR_DIR_NOT_EMPTY) return Removal::kNotEmpty;
    ThrowWin32Error(error, "cannot delete the folder '" + path + "'");
  }

  void Unmount(const std::string& path) override {
    if (!::DeleteVolumeMountPointW((Native(path) + L"\\").c_str())) {
      ThrowWin32Error(::GetLastError(), "cannot unmount the volume at '" + path + "'");
    }
  }
};

class Win32FolderTrees final : public FolderTrees {
 public:
  void DeleteFolderTree(const std::string& path) override {
    Win32TreePrimitives primitives;
    DeleteTree(primitives, path);
  }
};

}  // namespace

FolderTrees& SystemFolderTrees() {
  static Win32FolderTrees trees;
  return trees;
}

}  // namespace platform
