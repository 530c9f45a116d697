#ifndef PLATFORM_WIN32_WIDE_H_
#define PLATFORM_WIN32_WIDE_H_

#include <windows.h>

#include <string>

#include "platform/error.h"

namespace platform::win32 {

// Strings are UTF-8 inside the system and UTF-16 at the Win32 boundary.
// Invalid sequences become U+FFFD in either direction.
std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text, std::size_t length);
std::string Narrow(const std::wstring& text);

// An Error of the kind that matches a Win32 error code, with `what` and the
// system's description of the code in its message.
Error Win32Error(DWORD code, const std::string& what);

// Raises Win32Error(code, what).
[[noreturn]] void ThrowWin32Error(DWORD code, const std::string& what);

// Long paths take the \\?\ prefix so that CreateFileW and friends accept
// more than MAX_PATH characters; `full_path` must already be absolute.
std::wstring ExtendedPath(const std::wstring& full_path);

// GetFullPathNameW, with its buffer sized as the call asks.
std::wstring FullPathName(const std::wstring& path);

}  // namespace platform::win32

#endif  // PLATFORM_WIN32_WIDE_H_
