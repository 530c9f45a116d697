#ifndef PLATFORM_FAKE_CALL_LOG_H_
#define PLATFORM_FAKE_CALL_LOG_H_

// The calls that the in-memory doubles of one test received, in order and
// across concerns, so that a test can tell the order of the road's steps:
// "FileExists C:\x", "KnownFolderPath LocalAppData", "StartProcess C:\g.exe |
// args", "Wait 1001", "WriteLine text", ... Each double says what it writes.

#include <string>
#include <utility>
#include <vector>

namespace platform::fake {

class CallLog {
 public:
  void Record(std::string call) { calls_.push_back(std::move(call)); }

  // Every call, in order.
  const std::vector<std::string>& calls() const { return calls_; }

  // The calls whose name (the text before the first space) is one of
  // `names`, in order.
  std::vector<std::string> CallsNamed(const std::vector<std::string>& names) const;

 private:
  std::vector<std::string> calls_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_CALL_LOG_H_
