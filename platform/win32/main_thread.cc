#include "platform/main_thread.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>

#include "errors/error.h"

namespace platform {
namespace {

// A crash (an access violation and the like) ends the process with one line
// on standard error and the exception code as its status, without the
// system's error dialog. Written with WriteFile alone: the C runtime may be
// in no state to help.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "unhandled error: crash: exception 0x%08lX\r\n",
                    exception->ExceptionRecord->ExceptionCode);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written,
              nullptr);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

MainThread::MainThread() {
  ::SetUnhandledExceptionFilter(ReportCrash);
  const HRESULT result = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(result)) {
    throw errors::Error(errors::ErrorKind::kPlatform, "cannot join the multithreaded COM apartment",
                        static_cast<std::int64_t>(result));
  }
  joined_apartment_ = true;
}

MainThread::~MainThread() {
  if (joined_apartment_) ::CoUninitialize();
}

}  // namespace platform
