/*
 * Tests the UTF-8 helpers. DecodeUtf8 keeps well-formed text, including an existing U+FFFD and a
 * byte-order mark, and replaces each maximal invalid subpart with a single U+FFFD. NextCodePoint
 * decodes one code point and advances the byte position past it. Utf16Length counts UTF-16 code
 * units.
 */
#include "manifest/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace Pellmor::TessaryCommon {
namespace {

// The UTF-8 encoding of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8Test, EachMaximalInvalidSubpartBecomesOneReplacement) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"ASCII", "abc", "abc"},
      {"empty", "", ""},
      {"well-formed multi-byte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"U+FFFD itself is kept", "a" + kFffd, "a" + kFffd},
      {"byte-order mark kept", "\xEF\xBB\xBF{}", "\xEF\xBB\xBF{}"},
      {"lone byte FF",
       "a\xFF"
       "b",
       "a" + kFffd + "b"},
      {"overlong lead C0", "\xC0\xAF", kFffd + kFffd},
      {"overlong E0 80", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
      {"encoded surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"five-byte form", "\xF8\x88\x80\x80\x80", kFffd + kFffd + kFffd + kFffd + kFffd},
      {"truncated four-byte sequence is one subpart",
       "\xF0\x9F\x98"
       "x",
       kFffd + "x"},
      {"truncated at the end", "a\xC2", "a" + kFffd},
      {"Unicode Standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
  };
  // Each case's label is printed on failure, so a broken row can be told apart from the others.
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.text) << c.what;
}

TEST(Utf8Test, NextCodePointDecodesAndAdvances) {
  // Holds three complete characters followed by a truncated sequence.
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82";
  std::size_t position = 0;
  EXPECT_EQ(NextCodePoint(text, position), U'a');
  EXPECT_EQ(NextCodePoint(text, position), U'\u00E9');
  EXPECT_EQ(NextCodePoint(text, position), U'\U0001F600');
  // After 'a', é and the four-byte character, the position is 1 + 2 + 4 = 7.
  EXPECT_EQ(position, 7u);
  // The truncated tail gives one replacement, and the position moves to the end of the string.
  EXPECT_EQ(NextCodePoint(text, position), kReplacementCharacter);
  EXPECT_EQ(position, text.size());
}

TEST(Utf8Test, Utf16Length) {
  EXPECT_EQ(Utf16Length(""), 0u);
  EXPECT_EQ(Utf16Length("abc"), 3u);
  // Two characters below U+10000 give one unit each, so the total is 2.
  EXPECT_EQ(Utf16Length("\xC3\xA9\xE2\x82\xAC"), 2u);
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u) << "a surrogate pair";
  EXPECT_EQ(Utf16Length("\xFF\xF0\x9F"), 2u) << "one unit per invalid subpart";
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
