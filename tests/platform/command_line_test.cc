/*
 * Checks SplitArguments against a table of command lines, each paired with the words it must yield
 * under the Windows runtime's quoting and backslash rules. The input string is printed beside any
 * failing case.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using Words = std::vector<std::string>;

TEST(SplitArgumentsTest, FollowsTheWindowsRuntimeRules) {
  struct Case {
    const char* arguments;
    Words words;
  };
  // Backslashes count only before a quote. In a\\\"b, three backslashes give one literal backslash
  // and then an escaped quote, so the word is a\"b. In a\\\\"b", four give two backslashes, and
  // the quote opens quoting.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  a   b  ", {"a", "b"}},
      // The launcher's own shape: a quoted folder, two spaces, the id and name.
      {R"(--nwapp="C:\Temp\My Cache\GameData"  --rqId=42 --rqTarget=Run Game)",
       {R"(--nwapp=C:\Temp\My Cache\GameData)", "--rqId=42", "--rqTarget=Run", "Game"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("")", {""}},
      {R"(a "" b)", {"a", "", "b"}},
      {R"(a\b\\c)", {R"(a\b\\c)"}},
      {R"("C:\dir\\")", {R"(C:\dir\)"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"(a\\\\"b")", {R"(a\\b)"}},
      {R"("a""b")", {R"(a"b)"}},
      {R"("a"""b c")", {R"(a"b)", "c"}},
      {R"(""" a)", {R"(" a)"}},
      {R"("unterminated \ here)", {R"(unterminated \ here)"}},
      {"trailing\\", {"trailing\\"}},
      {"x\ny", {"x\ny"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.arguments), c.words) << c.arguments;
}

}  // namespace
}  // namespace platform
