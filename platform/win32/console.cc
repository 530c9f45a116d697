#include "platform/console.h"

#include <windows.h>

#include <string>

#include "platform/system_parts.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::ThrowWin32Error;

class Win32Console final : public Console {
 public:
  // A console gets the text as UTF-16; a file or pipe gets UTF-8 bytes. A
  // process without standard output has nowhere to write and writes nothing.
  void WriteLine(const std::string& text) override {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (::GetConsoleMode(out, &mode)) {
      const std::wstring line = win32::Widen(text) + L"\r\n";
      std::size_t done = 0;
      while (done < line.size()) {
        DWORD written = 0;
        if (!::WriteConsoleW(out, line.data() + done, static_cast<DWORD>(line.size() - done),
                             &written, nullptr)) {
          ThrowWin32Error(::GetLastError(), "cannot write to the console");
        }
        done += written;
      }
      return;
    }
    const std::string line = text + "\r\n";
    std::size_t done = 0;
    while (done < line.size()) {
      DWORD written = 0;
      if (!::WriteFile(out, line.data() + done, static_cast<DWORD>(line.size() - done), &written,
                       nullptr)) {
        ThrowWin32Error(::GetLastError(), "cannot write to standard output");
      }
      done += written;
    }
  }
};

}  // namespace

Console& SystemConsole() {
  static Win32Console console;
  return console;
}

}  // namespace platform
