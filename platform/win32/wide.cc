/*
 * Converts text between UTF-8 and UTF-16 and turns Win32 error codes into Errors carrying the
 * system's message. It also builds the "\\?\", display and full forms of paths. Each conversion
 * first asks the system for the output size and then fills a buffer of exactly that size.
 */
#include "platform/win32/wide.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "platform/paths.h"

namespace platform::win32 {

std::wstring Widen(const std::string& text) {
  // Empty text returns early, because a zero length makes the conversion call fail. The length is
  // passed explicitly, so the result has no terminating NUL.
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
  return result;
}

std::string Narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
  return result;
}

std::string Narrow(const std::wstring& text) { return Narrow(text.data(), text.size()); }

namespace {

struct FreeLocal {
  void operator()(wchar_t* memory) const { ::LocalFree(memory); }
};

std::string Describe(DWORD code) {
  wchar_t* allocated = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&allocated), 0, nullptr);
  // unique_ptr calls LocalFree only when FormatMessageW actually allocated a buffer; on failure
  // the pointer stays null.
  const std::unique_ptr<wchar_t, FreeLocal> buffer(allocated);
  std::string text = length ? Narrow(buffer.get(), length) : "error " + std::to_string(code);
  // System messages end with a full stop and a line break, so "Access is denied.\r\n" is trimmed
  // to "Access is denied".
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

errors::Error Win32Error(DWORD code, const std::string& what) {
  const std::string message = what + ": " + Describe(code);
  // Codes not listed stay kPlatform, and the raw code is kept in the Error either way.
  errors::ErrorKind kind = errors::ErrorKind::kPlatform;
  switch (code) {
    case ERROR_FILE_NOT_FOUND: kind = errors::ErrorKind::kFileNotFound; break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: kind = errors::ErrorKind::kPathNotFound; break;
    case ERROR_ACCESS_DENIED: kind = errors::ErrorKind::kAccessDenied; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: kind = errors::ErrorKind::kSharingViolation; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: kind = errors::ErrorKind::kOutOfMemory; break;
    case ERROR_PROC_NOT_FOUND: kind = errors::ErrorKind::kEntryPointNotFound; break;
    default: break;
  }
  return errors::Error(kind, message, static_cast<std::int64_t>(code));
}

void ThrowWin32Error(DWORD code, const std::string& what) { throw Win32Error(code, what); }

std::wstring WidePath(const std::string& path) {
  RefuseNul(path);
  return Widen(path);
}

std::wstring ExtendedPath(const std::wstring& full_path) {
  // These are starts-with checks, and their order matters. An already extended path passes
  // unchanged, and "\\.\X" becomes "\\?\X". Only after those does any other "\\" start count as a
  // share, so "\\srv\sh\a" becomes "\\?\UNC\srv\sh\a" and "C:\a" becomes "\\?\C:\a".
  if (full_path.rfind(L"\\\\?\\", 0) == 0) return full_path;
  if (full_path.rfind(L"\\\\.\\", 0) == 0) return L"\\\\?\\" + full_path.substr(4);
  if (full_path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full_path.substr(2);
  return L"\\\\?\\" + full_path;
}

std::string DisplayPath(const std::wstring& path) {
  // The UNC form is checked first because it also starts with "\\?\"; "\\?\UNC\srv\sh" becomes
  // "\\srv\sh".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + Narrow(path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0) return Narrow(path.substr(4));
  return Narrow(path);
}

std::optional<std::wstring> TryFullPathName(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::nullopt;
    // When the path fits, the call returns its length without the NUL. When it does not fit, it
    // returns the size needed including the NUL, so the loop resizes and tries again.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length);
  }
}

std::wstring FullPathName(const std::wstring& path) {
  std::optional<std::wstring> full = TryFullPathName(path);
  if (!full) ThrowWin32Error(::GetLastError(), "cannot make a full path of '" + Narrow(path) + "'");
  return std::move(*full);
}

std::wstring FolderFullPath(const std::string& path) {
  std::wstring full = FullPathName(WidePath(path));
  // Trailing separators are dropped until only a root is left, so "C:\a\\" becomes "C:\a" while
  // "C:\" stays as it is.
  while (full.size() > 1 && (full.back() == L'\\' || full.back() == L'/') &&
         !IsRootPath(PathStyle::kWindows, Narrow(full))) {
    full.pop_back();
  }
  return full;
}

}  // namespace platform::win32
