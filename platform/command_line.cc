/*
 * Splits an argument string in one left-to-right scan that keeps a `quoted` flag for the current
 * argument; each run of backslashes is counted first, and only the character after the run decides
 * whether they are halved and whether a quotation mark toggles quoting or is kept as a literal.
 */
#include "platform/command_line.h"

namespace platform {

std::vector<std::string> SplitArguments(std::string_view arguments) {
  std::vector<std::string> result;
  std::size_t i = 0;
  const auto blank = [&](std::size_t at) {
    return at < arguments.size() && (arguments[at] == ' ' || arguments[at] == '\t');
  };
  for (;;) {
    while (blank(i)) ++i;
    if (i >= arguments.size()) break;
    std::string argument;
    bool quoted = false;
    // A blank ends the argument only outside a quoted part, so an opening mark that is never
    // closed keeps the rest of the string in one argument.
    while (i < arguments.size() && (quoted || !blank(i))) {
      std::size_t backslashes = 0;
      while (i < arguments.size() && arguments[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < arguments.size() && arguments[i] == '"') {
        // Example: three backslashes and then a mark give one backslash (3 / 2) and a literal mark
        // (3 % 2 is 1).
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else if (quoted && i + 1 < arguments.size() && arguments[i + 1] == '"') {
          argument += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        // This check repeats because the backslash run may have stopped at the end or at a blank.
        if (i < arguments.size() && (quoted || !blank(i))) argument += arguments[i++];
      }
    }
    result.push_back(std::move(argument));
  }
  return result;
}

}  // namespace platform
