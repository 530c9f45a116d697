// The process entry. The main thread is prepared for the platform, the launch
// road runs, and the process ends with status 0 whenever it returns. An error
// that escapes it ends the process with one line on standard error and a
// non-zero status; nothing after the failure runs, the cache clean-up
// included.

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "launcher/program.h"
#include "launcher/unhandled_error.h"
#include "manifest/number_format.h"
#include "platform/locale.h"
#include "platform/main_thread.h"
#include "platform/platform.h"

namespace {

// An error on a thread other than the main one ends the process the same way.
[[noreturn]] void EndOnTerminate() {
  launcher::ReportUnhandledError(std::current_exception());
  std::_Exit(launcher::kUnhandledErrorStatus);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(EndOnTerminate);
  try {
    const platform::MainThread main_thread;
    // Text forms of records write a negative number as the user's settings do.
    Pellmor::TessaryCommon::SetNegativeSign(platform::NegativeSign());
    launcher::Program program(platform::SystemPlatform());
    program.Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (...) {
    launcher::ReportUnhandledError(std::current_exception());
    return launcher::kUnhandledErrorStatus;
  }
  return 0;
}
