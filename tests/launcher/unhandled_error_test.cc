/*
 * Checks that DescribeUnhandledError turns any captured exception, or a null pointer, into one
 * line of the form "unhandled error: <kind>: <message>". Standard exceptions are mapped to a kind,
 * and a non-exception value or no exception gets a fixed text.
 */
#include "launcher/unhandled_error.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>

#include "errors/error.h"

namespace launcher {
namespace {

TEST(UnhandledErrorTest, OneLineWithKindAndMessage) {
  EXPECT_EQ(DescribeUnhandledError(
                std::make_exception_ptr(errors::Error(errors::ErrorKind::kJson, "bad token at 3"))),
            "unhandled error: json: bad token at 3");
  // The carriage return and the line feed each become one space, so a two-character break leaves
  // two spaces and the result stays on one line.
  EXPECT_EQ(DescribeUnhandledError(std::make_exception_ptr(
                errors::Error(errors::ErrorKind::kPlatform, "first\r\nsecond"))),
            "unhandled error: platform: first  second");
  EXPECT_EQ(DescribeUnhandledError(std::make_exception_ptr(std::bad_alloc())),
            "unhandled error: out-of-memory: std::bad_alloc");
  EXPECT_EQ(DescribeUnhandledError(std::make_exception_ptr(std::logic_error("oops"))),
            "unhandled error: internal: oops");
  EXPECT_EQ(DescribeUnhandledError(std::make_exception_ptr(42)),
            "unhandled error: internal: an error of unknown type");
  EXPECT_EQ(DescribeUnhandledError(nullptr),
            "unhandled error: internal: the program was ended abnormally");
  // A zero status would report success, so the status for an unhandled error must differ from it.
  EXPECT_NE(kUnhandledErrorStatus, 0);
}

}  // namespace
}  // namespace launcher
