#ifndef PLATFORM_WIN32_BINDING_H_
#define PLATFORM_WIN32_BINDING_H_

#include <windows.h>

#include <cstring>
#include <string>

#include "errors/error.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

// The entry point `name` of the already loaded system library `module`, as a
// pointer of type `Function`; null when the library or the entry point is
// missing. Functions newer than Windows 7 are reached this way, never
// imported, so that the program still loads on Windows 7.
template <class Function>
Function LookUpEntryPoint(const wchar_t* module, const char* name) {
  const HMODULE library = ::GetModuleHandleW(module);
  if (library == nullptr) return nullptr;
  const FARPROC address = ::GetProcAddress(library, name);
  Function function = nullptr;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

// The system library `module`: the one the process has loaded, or else the
// one in the system folder, loaded now. It is never unloaded, so that the
// addresses bound in it stay valid until the process ends. Null when the
// system has no such library.
inline HMODULE SystemLibrary(const wchar_t* module) {
  const HMODULE loaded = ::GetModuleHandleW(module);
  if (loaded != nullptr) return loaded;
  return ::LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The entry point `name` of the system library `module`, as a pointer of type
// `Function`. A library or entry point that the system lacks raises an Error
// (entry point not found) naming both.
template <class Function>
Function BindEntryPoint(const wchar_t* module, const char* name) {
  const HMODULE library = SystemLibrary(module);
  const FARPROC address = library != nullptr ? ::GetProcAddress(library, name) : nullptr;
  if (address == nullptr) {
    throw errors::Error(errors::ErrorKind::kEntryPointNotFound,
                        std::string("unable to find an entry point named '") + name + "' in DLL '" +
                            Narrow(module) + "'");
  }
  Function function = nullptr;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

}  // namespace platform::win32

#endif  // PLATFORM_WIN32_BINDING_H_
