#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/errno_error.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

class PosixConsole final : public Console {
 public:
  // Written straight to the descriptor, unbuffered, so that the line stands
  // before anything a started game writes to the same console.
  void WriteLine(const std::string& text) override {
    const std::string line = text + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        posix::ThrowErrno(errno, "cannot write to standard output");
      }
      done += static_cast<std::size_t>(n);
    }
  }
};

}  // namespace

Console& SystemConsole() {
  static PosixConsole console;
  return console;
}

}  // namespace platform
