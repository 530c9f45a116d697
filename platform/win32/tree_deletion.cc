// Deleting a folder tree on Windows. Every path goes to the system in "\\?\"
// form, so names are taken literally ("name.", "name ", "aux", "CON" are
// deleted like any other), and every item is opened with
// FILE_FLAG_OPEN_REPARSE_POINT and deleted through that handle: a symbolic
// link or junction is removed as the link itself, never entered, and a
// volume mounted in a folder is unmounted first. The folders from the top
// down to the one being emptied are held open without delete sharing, so
// none of them can be renamed or replaced while the walk is inside. An item
// whose handle's final path does not lie in the folder it was listed in is a
// link the system followed after all (as Wine does with a host's symbolic
// links): it is neither entered nor deleted through that handle.

#include "platform/tree_deletion.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/folder_trees.h"
#include "platform/paths.h"
#include "platform/system_parts.h"
#include "platform/win32/folder_identity.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::DisplayPath;
using win32::ExtendedPath;
using win32::FinalPathOf;
using win32::IdentityOf;
using win32::Narrow;
using win32::ThrowWin32Error;
using win32::UniqueHandle;
using win32::Widen;

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Access for a folder the walk empties: list it, delete it, clear its
// read-only attribute.
constexpr DWORD kFolderAccess =
    FILE_LIST_DIRECTORY | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kItemAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

// Opens the item itself at the "\\?\" path `literal`, never what it links to.
UniqueHandle OpenItem(const std::wstring& literal, DWORD access, DWORD share) {
  return UniqueHandle(::CreateFileW(literal.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
}

DWORD AttributesOf(HANDLE item, const std::wstring& literal) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(item, &information)) {
    ThrowWin32Error(::GetLastError(), "cannot examine '" + DisplayPath(literal) + "'");
  }
  return information.dwFileAttributes;
}

// Whether the mount-point reparse point at `literal` carries a volume
// (rather than being a junction to a folder).
bool IsVolumeMountPoint(const std::wstring& literal) {
  wchar_t volume[64];
  return ::GetVolumeNameForVolumeMountPointW((literal + L"\\").c_str(), volume, 64) != 0;
}

// What an item with these attributes and reparse tag is.
ItemKind KindOf(DWORD attributes, DWORD reparse_tag, const std::wstring& literal) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && reparse_tag == IO_REPARSE_TAG_MOUNT_POINT &&
        IsVolumeMountPoint(literal)) {
      return ItemKind::kMountedVolume;
    }
    return ItemKind::kLink;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ItemKind::kFolder : ItemKind::kFile;
}

DWORD ReparseTagOf(HANDLE item, const std::wstring& literal) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(item, FileAttributeTagInfo, &tag, sizeof tag)) {
    ThrowWin32Error(::GetLastError(), "cannot examine '" + DisplayPath(literal) + "'");
  }
  return tag.ReparseTag;
}

// Marks the item that `item` holds open for deletion, which happens when the
// last handle on it closes; a read-only item is made writable first.
Removal Dispose(HANDLE item, const std::wstring& literal) {
  const DWORD attributes = AttributesOf(item, literal);
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(item, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (::SetFileInformationByHandle(item, FileDispositionInfo, &disposition, sizeof disposition)) {
    return Removal::kRemoved;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_DIR_NOT_EMPTY) return Removal::kNotEmpty;
  ThrowWin32Error(error, "cannot delete '" + DisplayPath(literal) + "'");
}

[[noreturn]] void ThrowFollowed(const std::wstring& literal) {
  throw errors::Error(
      errors::ErrorKind::kAccessDenied,
      "cannot delete '" + DisplayPath(literal) +
          "': it is a link that the system follows, and cannot be removed as a link");
}

class Win32TreePrimitives final : public TreePrimitives {
 public:
  std::optional<ItemKind> OpenTop(const std::string& path) override {
    const std::wstring full = win32::FolderFullPath(path);
    if (IsRootPath(PathStyle::kWindows, Narrow(full))) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "refusing to delete the root folder '" + path + "'");
    }
    top_literal_ = ExtendedPath(full);
    UniqueHandle top = OpenItem(top_literal_, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!top.valid()) {
      const DWORD error = ::GetLastError();
      if (IsGone(error)) return std::nullopt;
      ThrowWin32Error(error, "cannot open '" + path + "'");
    }
    const DWORD attributes = AttributesOf(top.get(), top_literal_);
    top_kind_ = KindOf(
        attributes,
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ReparseTagOf(top.get(), top_literal_) : 0,
        top_literal_);
    if (top_kind_ == ItemKind::kFolder) {
      const std::wstring final_path = FinalPathOf(top.get(), path);
      tree_root_ = RootOf(final_path);
      if (!HasItsOwnParent(final_path)) {
        top_kind_ = ItemKind::kLink;
        top_followed_ = true;
      } else {
        const FolderIdentity identity = IdentityOf(top.get(), path);
        tree_volume_ = identity.volume;
        levels_.push_back({std::move(top), top_literal_, identity, final_path});
        return top_kind_;
      }
    }
    top_ = std::move(top);
    return top_kind_;
  }

  std::unique_ptr<OpenFolder> TopFolder() override {
    if (top_kind_ == ItemKind::kFolder) {
      return win32::ReopenFolder(levels_.front().handle.get(), DisplayPath(top_literal_));
    }
    return win32::OpenFolderAt(top_literal_, DisplayPath(top_literal_));
  }

  std::vector<FolderItem> List() override {
    std::vector<FolderItem> items;
    ForEachEntry([&](const std::wstring& name, DWORD attributes, DWORD reparse_tag) {
      items.push_back({Narrow(name), KindOf(attributes, reparse_tag, Child(name))});
      return true;
    });
    return items;
  }

  bool Lists(const std::string& name) override {
    const std::wstring wide = Widen(name);
    bool found = false;
    ForEachEntry([&](const std::wstring& listed, DWORD, DWORD) {
      found = listed == wide;
      return !found;
    });
    return found;
  }

  std::optional<ItemKind> Enter(const std::string& name) override {
    const std::wstring literal = Child(Widen(name));
    UniqueHandle folder = OpenItem(literal, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder.valid()) {
      const DWORD error = ::GetLastError();
      if (IsGone(error)) return std::nullopt;
      ThrowWin32Error(error, "cannot open '" + DisplayPath(literal) + "'");
    }
    const DWORD attributes = AttributesOf(folder.get(), literal);
    const ItemKind kind = KindOf(
        attributes,
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ReparseTagOf(folder.get(), literal) : 0,
        literal);
    if (kind != ItemKind::kFolder) return kind;
    const FolderIdentity identity = IdentityOf(folder.get(), DisplayPath(literal));
    if (identity.volume != tree_volume_) return ItemKind::kMountedVolume;
    const std::wstring final_path = FinalOf(folder.get(), literal);
    if (!Holds(levels_.back(), final_path)) return ItemKind::kLink;
    levels_.push_back({std::move(folder), literal, identity, final_path});
    return ItemKind::kFolder;
  }

  void Leave() override {
    left_ = std::move(levels_.back());
    levels_.pop_back();
  }

  Removal Remove(const std::string& name, ItemKind kind) override {
    const std::wstring literal = Child(Widen(name));
    if (kind == ItemKind::kFolder) {
      // The folder just left, through the handle the walk emptied it by.
      const Removal removal = Dispose(left_.handle.get(), left_.literal);
      left_ = Level{};
      return removal;
    }
    if (kind == ItemKind::kMountedVolume) Unmount(literal);
    UniqueHandle item =
        OpenItem(literal, kItemAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!item.valid()) {
      const DWORD error = ::GetLastError();
      if (IsGone(error)) return Removal::kGone;
      ThrowWin32Error(error, "cannot delete '" + DisplayPath(literal) + "'");
    }
    if (IdentityOf(item.get(), DisplayPath(literal)).volume != tree_volume_ ||
        !Holds(levels_.back(), FinalOf(item.get(), literal))) {
      ThrowFollowed(literal);
    }
    const DWORD attributes = AttributesOf(item.get(), literal);
    if (kind != ItemKind::kMountedVolume && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "cannot delete '" + DisplayPath(literal) +
                              "': a folder took its place while it was deleted");
    }
    return Dispose(item.get(), literal);
  }

  Removal RemoveTop() override {
    switch (top_kind_) {
      case ItemKind::kFolder: {
        const Removal removal = Dispose(levels_.front().handle.get(), top_literal_);
        levels_.clear();
        return removal;
      }
      case ItemKind::kLink:
        if (top_followed_) ThrowFollowed(top_literal_);
        return Dispose(top_.get(), top_literal_);
      case ItemKind::kMountedVolume:
        Unmount(top_literal_);
        return Dispose(top_.get(), top_literal_);
      case ItemKind::kFile: break;
    }
    throw errors::Error(errors::ErrorKind::kPathNotFound,
                        "cannot delete '" + DisplayPath(top_literal_) + "': it is not a folder");
  }

  std::string PathOf(const std::string& name) const override {
    const std::string folder = DisplayPath(levels_.empty() ? top_literal_ : levels_.back().literal);
    return name.empty() ? folder : folder + "\\" + name;
  }

 private:
  struct Level {
    UniqueHandle handle;
    std::wstring literal;  // the path it was opened by, "\\?\" form
    FolderIdentity identity;
    std::wstring final_path;  // a final path known to name it
  };

  // Whether the item whose handle has the final path `item_final` lies in
  // the folder `level`. The final path's folder part is compared by identity
  // (Wine, for one, drops a trailing dot or space from a final name).
  bool Holds(Level& level, const std::wstring& item_final) const {
    const std::optional<std::string> parent = ParentFolder(PathStyle::kWindows, Narrow(item_final));
    if (!parent) return false;
    const std::wstring wide_parent = Widen(*parent);
    if (wide_parent == level.final_path) return true;
    const std::unique_ptr<OpenFolder> folder =
        win32::OpenFolderAt(wide_parent, DisplayPath(wide_parent));
    if (!folder || folder->Identity() != level.identity) return false;
    level.final_path = wide_parent;
    return true;
  }

  // The final path of what `item` (opened by `literal`) holds open. Where
  // the system cannot give one (Wine, beyond MAX_PATH), the item's path on
  // its volume below the tree's volume root stands for it: the tree never
  // leaves its volume.
  std::wstring FinalOf(HANDLE item, const std::wstring& literal) const {
    if (std::optional<std::wstring> final_path = win32::TryFinalPathOf(item)) return *final_path;
    const std::wstring on_volume = win32::VolumePathOf(item, DisplayPath(literal));
    return tree_root_ + (on_volume.starts_with(L"\\") ? on_volume.substr(1) : on_volume);
  }

  static std::wstring RootOf(const std::wstring& path) {
    return Widen(Narrow(path).substr(0, RootLength(PathStyle::kWindows, Narrow(path))));
  }

  std::wstring Child(const std::wstring& name) const {
    return levels_.back().literal + L"\\" + name;
  }

  // Whether the folder at the final path `final_path` lies in the folder
  // that the top's own path names as its parent: it does not when the
  // system followed a link at the top that it does not show as one.
  bool HasItsOwnParent(const std::wstring& final_path) const {
    const std::optional<std::string> named =
        ParentFolder(PathStyle::kWindows, Narrow(top_literal_));
    const std::optional<std::string> real = ParentFolder(PathStyle::kWindows, Narrow(final_path));
    if (!named || !real) return false;
    const std::unique_ptr<OpenFolder> named_folder =
        win32::OpenFolderAt(Widen(*named), DisplayPath(Widen(*named)));
    const std::unique_ptr<OpenFolder> real_folder =
        win32::OpenFolderAt(Widen(*real), DisplayPath(Widen(*real)));
    return named_folder && real_folder && named_folder->Identity() == real_folder->Identity();
  }

  void Unmount(const std::wstring& literal) {
    if (!::DeleteVolumeMountPointW((literal + L"\\").c_str())) {
      ThrowWin32Error(::GetLastError(),
                      "cannot unmount the volume at '" + DisplayPath(literal) + "'");
    }
  }

  // Calls `visit` with the name, attributes and reparse tag of each item of
  // the current folder until it returns false.
  template <class Visit>
  void ForEachEntry(Visit visit) {
    const Level& folder = levels_.back();
    alignas(LONGLONG) BYTE buffer[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS which = FileIdBothDirectoryRestartInfo;
    for (;;) {
      if (!::GetFileInformationByHandleEx(folder.handle.get(), which, buffer, sizeof buffer)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NO_MORE_FILES) return;
        ThrowWin32Error(error, "cannot list '" + DisplayPath(folder.literal) + "'");
      }
      which = FileIdBothDirectoryInfo;
      for (const BYTE* at = buffer;;) {
        const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
        // For a reparse point the size of the extended attributes holds its tag.
        if (name != L"." && name != L".." &&
            !visit(name, entry->FileAttributes, static_cast<DWORD>(entry->EaSize))) {
          return;
        }
        if (entry->NextEntryOffset == 0) break;
        at += entry->NextEntryOffset;
      }
    }
  }

  std::wstring top_literal_;
  ItemKind top_kind_ = ItemKind::kFolder;
  bool top_followed_ = false;
  UniqueHandle top_;  // a top that is a link or mounted volume
  std::uint64_t tree_volume_ = 0;
  std::wstring tree_root_;     // the root of the tree's volume, "\\?\C:\\"
  std::vector<Level> levels_;  // the folders from the top down to the current one
  Level left_;                 // the folder the walk has just climbed out of
};

class Win32FolderTrees final : public FolderTrees {
 public:
  void DeleteFolderTree(const std::string& path, const FolderCheck& check) override {
    Win32TreePrimitives primitives;
    DeleteTree(primitives, path, check);
  }
};

}  // namespace

FolderTrees& SystemFolderTrees() {
  static Win32FolderTrees trees;
  return trees;
}

}  // namespace platform
