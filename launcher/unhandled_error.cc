/*
 * Turns an exception that escaped the program into a single report line and writes it to standard
 * error. DescribeUnhandledError rethrows the stored exception so that its type picks the kind, and
 * ReportUnhandledError adds the line end and flushes.
 */
#include "launcher/unhandled_error.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "errors/error.h"

namespace launcher {
namespace {

// Keeps the report on one line whatever the message holds.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

std::string DescribeUnhandledError(const std::exception_ptr& error) {
  std::string kind;
  std::string message;
  // A null pointer holds nothing to rethrow, so a fixed internal report is used instead.
  if (!error) return "unhandled error: internal: the program was ended abnormally";
  try {
    std::rethrow_exception(error);
  } catch (const errors::Error& e) {
    kind = errors::ErrorKindName(e.kind());
    message = e.what();
  } catch (const std::bad_alloc& e) {
    kind = errors::ErrorKindName(errors::ErrorKind::kOutOfMemory);
    message = e.what();
  } catch (const std::exception& e) {
    kind = "internal";
    message = e.what();
  } catch (...) {
    kind = "internal";
    message = "an error of unknown type";
  }
  return OneLine("unhandled error: " + kind + ": " + message);
}

void ReportUnhandledError(const std::exception_ptr& error) {
  const std::string line = DescribeUnhandledError(error) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace launcher
