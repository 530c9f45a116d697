/*
 * Filters the recorded calls by name, where a name is the text up to the first space, or the whole
 * call when it has no space.
 */
#include "platform/fake/call_log.h"

#include <algorithm>

namespace platform::fake {

std::vector<std::string> CallLog::CallsNamed(const std::vector<std::string>& names) const {
  std::vector<std::string> selected;
  for (const std::string& call : calls_) {
    const std::string name = call.substr(0, call.find(' '));
    if (std::find(names.begin(), names.end(), name) != names.end()) selected.push_back(call);
  }
  return selected;
}

}  // namespace platform::fake
