#ifndef PLATFORM_FAKE_CONSOLE_H_
#define PLATFORM_FAKE_CONSOLE_H_

// Standard output, kept line by line. Records "WriteLine <text>".

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/fake/call_log.h"

namespace platform::fake {

class FakeConsole final : public Console {
 public:
  explicit FakeConsole(CallLog& log) : log_(log) {}

  // Every line written, in order.
  const std::vector<std::string>& lines() const { return lines_; }

  void WriteLine(const std::string& text) override {
    log_.Record("WriteLine " + text);
    lines_.push_back(text);
  }

 private:
  CallLog& log_;
  std::vector<std::string> lines_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_CONSOLE_H_
