/*
 * Gives folders a Windows identity and a path. A folder is opened by its extended path with backup
 * semantics, checked to be a directory, and wrapped in a Win32OpenFolder together with its
 * volume-and-file-id identity and its normalised final path. The identity uses the 128-bit file id
 * where the system has one and the 64-bit file index otherwise. Moving upward works on the text of
 * the final path: the parent's path is derived from it and opened afresh. A root is a folder with
 * no parent, or one whose parent lies on a different volume serial. The process-wide entry point
 * is one static Win32FolderIdentities, which checks the narrow path, makes it full and extended,
 * and hands it to OpenFolderAt.
 */
#include "platform/win32/folder_identity.h"

#include <cstring>
#include <optional>
#include <vector>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/system_parts.h"
#include "platform/win32/wide.h"

namespace platform::win32 {
namespace {

// FILE_ID_INFO and its class, which the headers give only to programs that
// need Windows 8; Windows 7 answers ERROR_INVALID_PARAMETER.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
// Laid out as FILE_ID_INFO: the 64-bit volume serial followed by the 16-byte file id. Its size is
// what the query is given.
struct FileIdInformation {
  ULONGLONG volume_serial_number;
  BYTE file_id[16];
};

// Only these two errors mean that nothing is at the path; OpenFolderAt turns them into a null
// result and throws every other error.
bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

FolderIdentity IdentityOf(HANDLE handle, const std::string& path) {
  FolderIdentity identity;
  FileIdInformation id{};
  // On success the 16-byte id is split into two 64-bit halves, bytes 0–7 into index and bytes 8–15
  // into index_high, copied byte by byte so that no alignment is assumed. On failure the older
  // query is used, and index_high keeps the value FolderIdentity starts with.
  if (::GetFileInformationByHandleEx(handle, kFileIdInfo, &id, sizeof id)) {
    identity.volume = id.volume_serial_number;
    std::memcpy(&identity.index, id.file_id, sizeof identity.index);
    std::memcpy(&identity.index_high, id.file_id + 8, sizeof identity.index_high);
    return identity;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) {
    ThrowWin32Error(::GetLastError(), "cannot examine '" + path + "'");
  }
  identity.volume = information.dwVolumeSerialNumber;
  // For example, nFileIndexHigh 0x1 and nFileIndexLow 0x2 give the index 0x100000002.
  identity.index =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return identity;
}

std::optional<std::wstring> TryFinalPathOf(HANDLE handle) {
  // When the path fits, GetFinalPathNameByHandleW returns its length without the terminator;
  // otherwise it returns the size it needs. So length < size means the path was written, and any
  // other length grows the buffer and the call is retried.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // The failure stays in GetLastError, which FinalPathOf reads next; no call that sets the last
    // error may come in between.
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return ExtendedPath(std::wstring(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

std::wstring FinalPathOf(HANDLE handle, const std::string& path) {
  std::optional<std::wstring> final_path = TryFinalPathOf(handle);
  if (!final_path) ThrowWin32Error(::GetLastError(), "cannot tell where '" + path + "' lies");
  return std::move(*final_path);
}

std::wstring VolumePathOf(HANDLE handle, const std::string& path) {
  // Room for the FILE_NAME_INFO header plus 32768 wide characters, so one call is made without a
  // retry. FileNameLength counts bytes and the name has no terminator, hence the division.
  std::vector<BYTE> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
  if (!::GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
    ThrowWin32Error(::GetLastError(), "cannot tell where '" + path + "' lies");
  }
  const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
  return std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t));
}

Win32OpenFolder::Win32OpenFolder(UniqueHandle handle, std::wstring final_path,
                                 const FolderIdentity& identity)
    : handle_(std::move(handle)), final_path_(std::move(final_path)), identity_(identity) {}

std::unique_ptr<Win32OpenFolder> Win32OpenFolder::Parent() const {
  // The parent is derived from the final path, in which links are already resolved, so it is the
  // folder that really holds this one. A path with no parent (a root) gives null. A parent path
  // that exists as text but cannot be opened as a folder throws kPathNotFound.
  const std::optional<std::string> parent = ParentFolder(PathStyle::kWindows, Narrow(final_path_));
  if (!parent) return nullptr;
  std::unique_ptr<Win32OpenFolder> folder =
      OpenFolderAt(Widen(*parent), DisplayPath(Widen(*parent)));
  if (!folder) {
    throw errors::Error(errors::ErrorKind::kPathNotFound,
                        "cannot open '" + DisplayPath(Widen(*parent)) + "', which holds '" +
                            DisplayPath(final_path_) + "'");
  }
  return folder;
}

bool Win32OpenFolder::IsFileSystemRoot() {
  // Opens the parent on each call, and throws whatever Parent throws.
  const std::unique_ptr<Win32OpenFolder> parent = Parent();
  // A drive or share root has no parent; a volume mounted in a folder lies on
  // another volume than the folder that holds it.
  return !parent || parent->identity_.volume != identity_.volume;
}

std::unique_ptr<OpenFolder> Win32OpenFolder::OpenParent() { return Parent(); }

std::unique_ptr<Win32OpenFolder> OpenFolderAt(const std::wstring& literal,
                                              const std::string& path) {
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Only attributes are read,
  // and all sharing is allowed, so that others can still write, rename or delete while the handle
  // is held. Links on the way are followed.
  UniqueHandle folder(::CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) {
    const DWORD error = ::GetLastError();
    if (IsGone(error)) return nullptr;
    ThrowWin32Error(error, "cannot open the folder '" + path + "'");
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(folder.get(), &information)) {
    ThrowWin32Error(::GetLastError(), "cannot examine '" + path + "'");
  }
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  // The identity and the final path come from the same handle, so they describe the same folder
  // even if the path is changed meanwhile.
  const FolderIdentity identity = IdentityOf(folder.get(), path);
  std::wstring final_path = FinalPathOf(folder.get(), path);
  return std::make_unique<Win32OpenFolder>(std::move(folder), std::move(final_path), identity);
}

std::unique_ptr<Win32OpenFolder> ReopenFolder(HANDLE handle, const std::string& path) {
  // The duplicate has the same access and is owned by its own UniqueHandle, so closing it leaves
  // the caller's handle open.
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    ThrowWin32Error(::GetLastError(), "cannot open the folder '" + path + "' again");
  }
  UniqueHandle folder(copy);
  const FolderIdentity identity = IdentityOf(folder.get(), path);
  std::wstring final_path = FinalPathOf(folder.get(), path);
  return std::make_unique<Win32OpenFolder>(std::move(folder), std::move(final_path), identity);
}

}  // namespace platform::win32

namespace platform {
namespace {

class Win32FolderIdentities final : public FolderIdentities {
 public:
  std::unique_ptr<OpenFolder> OpenFolderAt(const std::string& path) override {
    RefuseNul(path);
    // An empty path is answered with no folder before any path work; RefuseNul runs first in every
    // case.
    if (path.empty()) return nullptr;
    const std::wstring full = win32::FolderFullPath(path);
    return win32::OpenFolderAt(win32::ExtendedPath(full), path);
  }
};

}  // namespace

// One instance for the process, constructed on the first call.
FolderIdentities& SystemFolderIdentities() {
  static Win32FolderIdentities identities;
  return identities;
}

}  // namespace platform
