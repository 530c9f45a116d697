#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

#include <string>

namespace platform {

// The launcher's standard output.
class Console {
 public:
  virtual ~Console() = default;

  // Writes `text` and a line end (CR LF on Windows) to standard output.
  virtual void WriteLine(const std::string& text) = 0;
};

}  // namespace platform

#endif  // PLATFORM_CONSOLE_H_
