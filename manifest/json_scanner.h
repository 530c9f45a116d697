#ifndef MANIFEST_JSON_SCANNER_H_
#define MANIFEST_JSON_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Pellmor::TessaryCommon {

// A strict JSON tokenizer (RFC 8259) over a text held whole in memory, for a
// reader that walks the value itself. Nothing is converted that the reader
// does not ask for: a number is checked against the grammar and handed out
// as its token, so a number of any size can be skipped; a string without
// escapes is handed out in place.
//
// Refused, as ErrorKind::kJson with the byte offset in the message: anything
// outside the grammar (comments, a comma before a closing bracket or brace,
// single quotes, a byte-order mark, a control character inside a string, a
// lone surrogate in a \u escape, U+0000 anywhere), and opening an object or
// array beyond `max_depth` levels.
class JsonScanner {
 public:
  static constexpr int kEnd = -1;

  JsonScanner(std::string_view text, int max_depth);

  // The first character after JSON whitespace, which is skipped, or kEnd.
  int Peek() {
    while (next_ != end_ && IsWhitespace(*next_)) ++next_;
    return next_ == end_ ? kEnd : static_cast<unsigned char>(*next_);
  }
  std::size_t Offset() const { return static_cast<std::size_t>(next_ - begin_); }

  // Raises the JSON error at byte `offset`.
  [[noreturn]] void Fail(std::size_t offset, const std::string& what) const;
  // Raises the JSON error at the next character, naming it.
  [[noreturn]] void FailUnexpected(const char* expected);

  // Objects and arrays: '{' or '[' next, counted as one more level open.
  void Open();
  void Close() { --depth_; }
  // True, having consumed it, when `closing` comes next (an empty object or
  // array).
  bool CloseIfNext(char closing);
  // After a member or element: true for ',', false for `closing` (consumed,
  // and the level closed); anything else fails.
  bool NextIn(char closing);

  // A member's key and its ':'; unescaped, valid until the next string.
  std::string_view ReadKey();
  // The string that comes next, unescaped; valid until the next string.
  std::string_view ReadString();

  struct Number {
    std::string_view token;
    bool integral;  // an optional minus sign and digits only
  };
  // The number token that comes next, checked against the grammar.
  Number ReadNumber();
  // The literal true or false that comes next.
  bool ReadBoolean();
  // The literal null that comes next.
  void ReadNull();

  // Skips the value that comes next, checking it as strictly as one read.
  void SkipValue();

  // Nothing but whitespace may follow the value.
  void ExpectEnd();

 private:
  static bool IsWhitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  std::string DescribeAt(std::size_t offset) const;
  void ReadLiteral(std::string_view literal);
  std::string_view ReadEscaped(const char* start);
  char32_t ReadEscapeUnit(const char* escape);

  const char* const begin_;
  const char* next_;
  const char* const end_;
  const int max_depth_;
  int depth_ = 0;
  std::string unescaped_;  // the last string read that held escapes
};

// The value of an integer token (see JsonScanner::Number) when it lies within
// the 32-bit signed range; false otherwise. "-0" gives 0.
bool Int32FromToken(std::string_view token, std::int32_t& value);

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_JSON_SCANNER_H_
