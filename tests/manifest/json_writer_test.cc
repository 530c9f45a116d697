/*
 * Checks the JSON writer's output text: which characters its default escaping changes, the compact
 * layout of nested containers, and the errors raised for misplaced writes or for going past the
 * depth and string-length limits. Each test builds its own writer and reads the result through
 * text(). KindOf runs a callable and reports the kind of error it raised.
 */
#include "manifest/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "errors/error.h"
#include "tests/support/error_kind.h"

namespace Pellmor::TessaryCommon {
namespace {

using errors::ErrorKind;
using testing::support::KindOf;

// Writes one string as the whole document, so the result is the escaped text inside double quotes.
std::string Written(std::string_view text) {
  JsonWriter writer;
  writer.WriteStringValue(text);
  return writer.text();
}

TEST(JsonWriterTest, DefaultEscapingPolicy) {
  std::string printable;
  // Space through tilde is 95 characters. Leaving out the eight that the writer escapes keeps 87,
  // and the assertion pins that count.
  for (char c = ' '; c <= '~'; ++c) {
    if (std::string_view("\"&'+<>`\\").find(c) == std::string_view::npos) printable += c;
  }
  ASSERT_EQ(printable.size(), 87u);

  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"", ""},
      {printable, printable},
      {"a/b", "a/b"},
      {"\"", R"(\u0022)"},
      {"&", R"(\u0026)"},
      {"'", R"(\u0027)"},
      {"+", R"(\u002B)"},
      {"<", R"(\u003C)"},
      {">", R"(\u003E)"},
      {"`", R"(\u0060)"},
      {"\\", R"(\\)"},
      {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
      {std::string(1, '\0'), R"(\u0000)"},
      {"\x01\x0B\x1F\x7F", R"(\u0001\u000B\u001F\u007F)"},
      {"\xC3\xA9", R"(\u00E9)"},
      {"\xC2\x80\xE2\x82\xAC\xEF\xBF\xBF", R"(\u0080\u20AC\uFFFF)"},
      {"\xF0\x9F\x98\x80", R"(\uD83D\uDE00)"},
      {"\xF4\x8F\xBF\xBF", R"(\uDBFF\uDFFF)"},
      {"\xFF", R"(\uFFFD)"},
      {"\xED\xA0\x80", R"(\uFFFD\uFFFD\uFFFD)"},
      {"C:\\Games\\<Name> & more", R"(C:\\Games\\\u003CName\u003E \u0026 more)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.text), "\"" + c.escaped + "\"") << c.escaped;

  // A key is escaped once and stored without quotes, so a plain key keeps its 21 bytes.
  EncodedKey key = EncodedKey::Encode("useBaseFolderForSaves");
  EXPECT_EQ(key.utf8, "useBaseFolderForSaves");
  EXPECT_EQ(key.utf8.size(), 21u);
  EXPECT_EQ(EncodedKey::Encode("a<b").utf8, R"(a\u003Cb)");
}

TEST(JsonWriterTest, CompactStructure) {
  const EncodedKey a = EncodedKey::Encode("a");
  const EncodedKey b = EncodedKey::Encode("b");
  JsonWriter writer;
  writer.BeginObject();
  writer.WriteKey(a);
  writer.BeginArray();
  writer.WriteNumberValue(-1);
  writer.WriteNullValue();
  writer.BeginObject();
  writer.EndObject();
  writer.BeginArray();
  writer.EndArray();
  writer.WriteBooleanValue(true);
  writer.EndArray();
  // An empty optional is written as null rather than skipped, and repeated keys are emitted as
  // given.
  writer.WriteString(b, std::optional<std::string>());
  writer.WriteString(b, std::optional<std::string>("x"));
  writer.WriteNumber(a, std::numeric_limits<std::int32_t>::min());
  writer.WriteNumber(a, 0);
  writer.WriteNumber(a, std::numeric_limits<std::int32_t>::max());
  writer.WriteBoolean(b, false);
  writer.WriteNull(a);
  writer.EndObject();
  EXPECT_EQ(writer.text(), R"({"a":[-1,null,{},[],true],"b":null,"b":"x","a":-2147483648,"a":0,)"
                           R"("a":2147483647,"b":false,"a":null})");
  EXPECT_EQ(writer.depth(), 0);
}

TEST(JsonWriterTest, RefusesMisplacedWrites) {
  const EncodedKey key = EncodedKey::Encode("k");
  struct Case {
    const char* what;
    std::function<void(JsonWriter&)> act;
  };
  const Case cases[] = {
      {"a value in an object without a key",
       [](JsonWriter& w) {
         w.BeginObject();
         w.WriteNumberValue(1);
       }},
      {"a key in an array",
       [&](JsonWriter& w) {
         w.BeginArray();
         w.WriteKey(key);
       }},
      {"a key at the top", [&](JsonWriter& w) { w.WriteKey(key); }},
      {"two keys in a row",
       [&](JsonWriter& w) {
         w.BeginObject();
         w.WriteKey(key);
         w.WriteKey(key);
       }},
      {"an end after a key",
       [&](JsonWriter& w) {
         w.BeginObject();
         w.WriteKey(key);
         w.EndObject();
       }},
      {"an array ended as an object",
       [](JsonWriter& w) {
         w.BeginArray();
         w.EndObject();
       }},
      {"an end with nothing open", [](JsonWriter& w) { w.EndArray(); }},
      {"a second document value",
       [](JsonWriter& w) {
         w.WriteNullValue();
         w.WriteNullValue();
       }},
  };
  // A fresh writer per case keeps one refusal from leaving state behind for the next.
  for (const Case& c : cases) {
    JsonWriter writer;
    EXPECT_EQ(KindOf([&] { c.act(writer); }, c.what), ErrorKind::kInvalidOperation) << c.what;
  }
}

TEST(JsonWriterTest, NestingLimit) {
  JsonWriter writer;
  // The default writer allows 64 open containers, and the 65th begin is refused for both kinds.
  for (int i = 0; i < 64; ++i) writer.BeginArray();
  EXPECT_EQ(writer.depth(), 64);
  EXPECT_EQ(KindOf([&] { writer.BeginObject(); }), ErrorKind::kInvalidOperation);
  EXPECT_EQ(KindOf([&] { writer.BeginArray(); }), ErrorKind::kInvalidOperation);
  // The refused begins wrote nothing, so the document can still be finished with exactly 64
  // brackets on each side.
  writer.WriteNullValue();
  for (int i = 0; i < 64; ++i) writer.EndArray();
  EXPECT_EQ(writer.text(), std::string(64, '[') + "null" + std::string(64, ']'));

  // The constructor argument sets the depth limit: an object plus an array fill a limit of 2.
  JsonWriter shallow(2);
  shallow.BeginObject();
  shallow.WriteKey(EncodedKey::Encode("k"));
  shallow.BeginArray();
  EXPECT_EQ(KindOf([&] { shallow.BeginArray(); }), ErrorKind::kInvalidOperation);
}

TEST(JsonWriterTest, StringLengthLimit) {
  const std::string too_long(JsonWriter::kMaxStringLength + 1, 'a');
  JsonWriter writer;
  // An oversized string gives kArgument rather than kInvalidOperation, and not even the opening
  // quote reaches the text.
  EXPECT_EQ(KindOf([&] { writer.WriteStringValue(too_long); }), ErrorKind::kArgument);
  EXPECT_EQ(writer.text(), "");
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
