#ifndef PLATFORM_WIN32_FOLDER_IDENTITY_H_
#define PLATFORM_WIN32_FOLDER_IDENTITY_H_

// Folder identity on Windows: the volume serial number and file id of an
// open handle, and the handle's final path, which names the folder as the
// system found it (long names, real letter case, links on the way resolved).

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/folder_identity.h"
#include "platform/win32/handle.h"

namespace platform::win32 {

// The identity of what `handle` holds open: FILE_ID_INFO where the system has
// it (128-bit file ids), else the 64-bit file index and the volume serial
// number. One volume always answers the same way, so identities on it are
// comparable; on two volumes they differ.
FolderIdentity IdentityOf(HANDLE handle, const std::string& path);

// The normalised final path of what `handle` holds open, in "\\?\" form;
// nothing when the system cannot give it (Wine cannot beyond MAX_PATH).
std::optional<std::wstring> TryFinalPathOf(HANDLE handle);

// The same, raising an Error naming `path` where nothing would be given.
std::wstring FinalPathOf(HANDLE handle, const std::string& path);

// The path of what `handle` holds open below the root of its volume
// ("\Users\Ann\x"), as the file system names it.
std::wstring VolumePathOf(HANDLE handle, const std::string& path);

// A folder held open with backup semantics.
class Win32OpenFolder final : public OpenFolder {
 public:
  Win32OpenFolder(UniqueHandle handle, std::wstring final_path, const FolderIdentity& identity);

  FolderIdentity Identity() const override { return identity_; }
  bool IsFileSystemRoot() override;
  std::unique_ptr<OpenFolder> OpenParent() override;

 private:
  std::unique_ptr<Win32OpenFolder> Parent() const;

  UniqueHandle handle_;
  std::wstring final_path_;
  FolderIdentity identity_;
};

// Opens the folder at the "\\?\" path `literal`, links followed; nothing when
// there is no folder there. `path` names it in messages.
std::unique_ptr<Win32OpenFolder> OpenFolderAt(const std::wstring& literal, const std::string& path);

// A second handle on the folder that `handle` holds open.
std::unique_ptr<Win32OpenFolder> ReopenFolder(HANDLE handle, const std::string& path);

}  // namespace platform::win32

#endif  // PLATFORM_WIN32_FOLDER_IDENTITY_H_
