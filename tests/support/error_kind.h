#ifndef TESTS_SUPPORT_ERROR_KIND_H_
#define TESTS_SUPPORT_ERROR_KIND_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/error.h"

namespace testing::support {

// The kind of the platform::Error that `action` raises; fails the current
// test (naming `what`) when it raises none.
inline platform::ErrorKind KindOf(const std::function<void()>& action,
                                  const std::string& what = "") {
  try {
    action();
  } catch (const platform::Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no error raised " << what;
  return platform::ErrorKind::kPlatform;
}

// The platform::Error that `action` raises; fails the current test (naming
// `what`) when it raises none.
inline platform::Error ErrorOf(const std::function<void()>& action, const std::string& what = "") {
  try {
    action();
  } catch (const platform::Error& error) {
    return error;
  }
  ADD_FAILURE() << "no error raised " << what;
  return platform::Error(platform::ErrorKind::kPlatform, "no error");
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_ERROR_KIND_H_
