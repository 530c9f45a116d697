#ifndef TESTS_SUPPORT_SCOPED_VARIABLE_H_
#define TESTS_SUPPORT_SCOPED_VARIABLE_H_

// posix only: an environment variable set or unset for the life of the
// object. Tests change variables only while no other thread of theirs runs.

#include <cstdlib>
#include <optional>
#include <string>

namespace testing::support {

// NOLINTBEGIN(concurrency-mt-unsafe)
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};
// NOLINTEND(concurrency-mt-unsafe)

}  // namespace testing::support

#endif  // TESTS_SUPPORT_SCOPED_VARIABLE_H_
