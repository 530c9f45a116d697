/*
 * Starts a program with standard input from NUL and its output and errors going to two files in a
 * capture folder. It waits for the program to end, then reads both files back into a ProgramRun
 * with the exit status and process id. OwnCommandLine gives this process's own command line as
 * UTF-8.
 */
#include "platform/program_run.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::ThrowWin32Error;
using win32::UniqueHandle;
using win32::Widen;

// Reads the file as raw bytes, with no newline translation; a file that cannot be opened gives an
// empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(std::filesystem::path(Widen(path)), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file handle the started program inherits as one of its standard handles.
UniqueHandle OpenInheritable(const std::string& path, DWORD access, DWORD disposition) {
  // bInheritHandle TRUE lets CreateProcessW, called with inheritance on, hand this handle to the
  // child as a standard handle.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle handle(::CreateFileW(Widen(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) ThrowWin32Error(::GetLastError(), "cannot open '" + path + "'");
  return handle;
}

}  // namespace

ProgramRun RunProgram(const std::string& executable, const std::string& arguments,
                      const std::string& capture_folder) {
  const std::string output_path = capture_folder + "\\output.txt";
  const std::string errors_path = capture_folder + "\\errors.txt";
  ProgramRun run;
  {
    // These handles live in an inner block, as do the process and thread handles, so all of them
    // close before the capture files are read back.
    const UniqueHandle input = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    const UniqueHandle output = OpenInheritable(output_path, GENERIC_WRITE, CREATE_ALWAYS);
    const UniqueHandle errors = OpenInheritable(errors_path, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = errors.get();
    // The executable is quoted so a path with spaces stays one word, and the arguments follow
    // unchanged. CreateProcessW may write to this buffer, so it must be a non-const string.
    std::wstring command_line = L"\"" + Widen(executable) + L"\" " + Widen(arguments);
    PROCESS_INFORMATION started{};
    // No console window of its own: the test may run without one.
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &started)) {
      ThrowWin32Error(::GetLastError(), "cannot start '" + executable + "'");
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    if (::WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) {
      ThrowWin32Error(::GetLastError(), "cannot wait for '" + executable + "'");
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process.get(), &status);
    // A status above INT_MAX, such as an exception code, comes out negative.
    run.exit_status = static_cast<int>(status);
    run.process_id = started.dwProcessId;
  }
  run.output = ReadWhole(output_path);
  run.errors = ReadWhole(errors_path);
  return run;
}

std::optional<std::string> OwnCommandLine() { return win32::Narrow(::GetCommandLineW()); }

}  // namespace platform
