#ifndef PLATFORM_COMMAND_LINE_H_
#define PLATFORM_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits an argument string into arguments the way the Microsoft C runtime
// splits the part of a command line after the program name, so that a game
// started on posix receives the arguments it would receive on Windows:
// - spaces and tabs outside quotation marks separate arguments;
// - 2n backslashes before a quotation mark give n backslashes, and the mark
//   opens or closes a quoted part; 2n+1 give n backslashes and a literal mark;
// - backslashes before anything else are literal;
// - inside a quoted part, two quotation marks give one literal mark;
// - "" on its own is an empty argument.
std::vector<std::string> SplitArguments(std::string_view arguments);

}  // namespace platform

#endif  // PLATFORM_COMMAND_LINE_H_
