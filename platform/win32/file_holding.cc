/*
 * Opens an existing file for writing and keeps its handle inside a HeldFile, so while that object
 * lives other openers may only read the file.
 */
#include "platform/file_holding.h"

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

class Win32HeldFile final : public HeldFile {
 public:
  explicit Win32HeldFile(win32::UniqueHandle handle) : handle_(std::move(handle)) {}

 private:
  win32::UniqueHandle handle_;
};

}  // namespace

std::unique_ptr<HeldFile> HoldForWriting(const std::string& path) {
  win32::UniqueHandle handle(::CreateFileW(
      win32::ExtendedPath(win32::FullPathName(win32::WidePath(path))).c_str(), GENERIC_WRITE,
      FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A missing file fails here too, since OPEN_EXISTING never creates one.
  if (!handle.valid()) {
    win32::ThrowWin32Error(::GetLastError(), "cannot open '" + path + "' for writing");
  }
  return std::make_unique<Win32HeldFile>(std::move(handle));
}

}  // namespace platform
