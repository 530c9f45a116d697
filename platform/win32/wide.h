#ifndef PLATFORM_WIN32_WIDE_H_
#define PLATFORM_WIN32_WIDE_H_

#include <windows.h>

#include <optional>
#include <string>

#include "errors/error.h"

namespace platform::win32 {

// Strings are UTF-8 inside the system and UTF-16 at the Win32 boundary.
// Invalid sequences become U+FFFD in either direction.
std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text, std::size_t length);
std::string Narrow(const std::wstring& text);

// An Error of the kind that matches a Win32 error code, with `what` and the
// system's description of the code in its message.
errors::Error Win32Error(DWORD code, const std::string& what);

// Raises Win32Error(code, what).
[[noreturn]] void ThrowWin32Error(DWORD code, const std::string& what);

// A path in UTF-16 for the system; raises an Error (argument) when it holds
// a NUL character, where the system would cut it short.
std::wstring WidePath(const std::string& path);

// The \\?\ form of a full path ("\\?\UNC\server\share\..." for a share, and
// "\\?\" for "\\.\"): the system takes its names literally (a trailing dot
// or space, "aux", "CON" are names like others) and accepts more than
// MAX_PATH characters. `full_path` must already be absolute and normalised.
std::wstring ExtendedPath(const std::wstring& full_path);

// The path as people write it: `path` without a "\\?\" prefix.
std::string DisplayPath(const std::wstring& path);

// GetFullPathNameW, with its buffer sized as the call asks; nothing, with the
// error in GetLastError, when the system cannot make the path full.
std::optional<std::wstring> TryFullPathName(const std::wstring& path);

// The same, raising an Error naming `path` where nothing would be given.
std::wstring FullPathName(const std::wstring& path);

// The full path of the folder `path` names (WidePath, then FullPathName),
// without trailing separators: "C:\Folder\" names the folder itself. A root
// keeps its separator ("C:" in "\\?\" form would be the volume, not its root
// folder).
std::wstring FolderFullPath(const std::string& path);

}  // namespace platform::win32

#endif  // PLATFORM_WIN32_WIDE_H_
