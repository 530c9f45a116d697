#include "platform/file_system.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::ExtendedPath;
using win32::FullPathName;
using win32::Narrow;
using win32::ThrowWin32Error;
using win32::TryFullPathName;
using win32::UniqueHandle;
using win32::Widen;

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(UniqueHandle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!::ReadFile(handle_.get(), buffer, wanted, &read, nullptr)) {
      ThrowWin32Error(::GetLastError(), "cannot read '" + path_ + "'");
    }
    return read;
  }

 private:
  const UniqueHandle handle_;
  const std::string path_;
};

// Opens the file for reading while others may only read it: no
// FILE_SHARE_WRITE, no FILE_SHARE_DELETE. A folder is refused (access
// denied), and so is a file that another handle holds for writing or without
// letting others read (sharing violation).
std::unique_ptr<InputFile> OpenShared(const std::string& path) {
  const std::wstring full = FullPathName(win32::WidePath(path));
  UniqueHandle handle(::CreateFileW(ExtendedPath(full).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) ThrowWin32Error(::GetLastError(), "cannot open '" + path + "'");
  return std::make_unique<Win32InputFile>(std::move(handle), path);
}

// The attributes of the item at `path`; INVALID_FILE_ATTRIBUTES when there is
// none, and for a path the system cannot make full, which names no item.
DWORD Attributes(const std::string& path) {
  RefuseNul(path);
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  const std::optional<std::wstring> full = TryFullPathName(Widen(path));
  if (!full) return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(ExtendedPath(*full).c_str());
}

class Win32FileSystem final : public FileSystem {
 public:
  PathStyle Style() const override { return PathStyle::kWindows; }

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    return OpenShared(path);
  }

  // The path is made full by OpenShared itself.
  std::unique_ptr<InputFile> OpenForHashing(const std::string& path) override {
    return OpenShared(path);
  }

  std::string FullPath(const std::string& path) override {
    RefuseNul(path);
    if (path.empty()) throw errors::Error(errors::ErrorKind::kArgument, "the path is empty");
    return Narrow(FullPathName(Widen(path)));
  }

  bool FileExists(const std::string& path) override {
    RefuseNul(path);
    if (path.empty() || path.back() == '\\' || path.back() == '/') return false;
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool FolderExists(const std::string& path) override {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
};

}  // namespace

PathStyle HostPathStyle() { return PathStyle::kWindows; }

FileSystem& SystemFileSystem() {
  static Win32FileSystem file_system;
  return file_system;
}

}  // namespace platform
