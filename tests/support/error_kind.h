#ifndef TESTS_SUPPORT_ERROR_KIND_H_
#define TESTS_SUPPORT_ERROR_KIND_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "errors/error.h"

namespace testing::support {

// The kind of the errors::Error that `action` raises; fails the current
// test (naming `what`) when it raises none.
inline errors::ErrorKind KindOf(const std::function<void()>& action, const std::string& what = "") {
  try {
    action();
  } catch (const errors::Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no error raised " << what;
  return errors::ErrorKind::kPlatform;
}

// The errors::Error that `action` raises; fails the current test (naming
// `what`) when it raises none.
inline errors::Error ErrorOf(const std::function<void()>& action, const std::string& what = "") {
  try {
    action();
  } catch (const errors::Error& error) {
    return error;
  }
  ADD_FAILURE() << "no error raised " << what;
  return errors::Error(errors::ErrorKind::kPlatform, "no error");
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_ERROR_KIND_H_
