#ifndef TESTS_SUPPORT_ERROR_KIND_H_
#define TESTS_SUPPORT_ERROR_KIND_H_

#include <gtest/gtest.h>

#include <functional>

#include "platform/error.h"

namespace testing::support {

// The kind of the platform::Error that `action` raises; a test failure when it
// raises none.
inline platform::ErrorKind KindOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no error raised";
  return platform::ErrorKind::kPlatform;
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_ERROR_KIND_H_
