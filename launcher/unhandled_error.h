#ifndef LAUNCHER_UNHANDLED_ERROR_H_
#define LAUNCHER_UNHANDLED_ERROR_H_

#include <exception>
#include <string>

namespace launcher {

// The status a process ends with when an error escapes the program. Never 0.
inline constexpr int kUnhandledErrorStatus = 1;

// The one line (without its line end) that reports an error that escaped the
// program: "unhandled error: <kind>: <message>".
std::string DescribeUnhandledError(const std::exception_ptr& error);

// Writes that line to standard error.
void ReportUnhandledError(const std::exception_ptr& error);

}  // namespace launcher

#endif  // LAUNCHER_UNHANDLED_ERROR_H_
