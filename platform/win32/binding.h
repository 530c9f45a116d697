#ifndef PLATFORM_WIN32_BINDING_H_
#define PLATFORM_WIN32_BINDING_H_

#include <windows.h>

#include <cstring>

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

}  // namespace platform::win32

#endif  // PLATFORM_WIN32_BINDING_H_
