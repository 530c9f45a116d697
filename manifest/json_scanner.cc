/*
 * Tokenizes a JSON text in place by moving one pointer, next_, through it; each method consumes
 * one token or structure and leaves next_ just past it. Open counts nesting against max_depth_ for
 * every object and array, whether it is read or skipped. Strings come back as views into the text
 * when they hold no escapes, and otherwise into the unescaped_ buffer. That buffer is reused by
 * the next escaped string. Every error is kJson with the byte offset from the text's start.
 */
#include "manifest/json_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "errors/error.h"
#include "manifest/utf8.h"

namespace Pellmor::TessaryCommon {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each byte of `word` that is below `limit` (at most 0x80);
// exact for the lowest such byte, which is all the callers look at.
constexpr std::uint64_t BytesBelow(std::uint64_t word, std::uint8_t limit) {
  // Subtracting the limit from a smaller byte borrows and sets that byte's high bit, and ~word
  // drops bytes whose own high bit was set. For example, with limit 0x20 the byte 0x0A becomes
  // 0xEA and is flagged, while 0x41 becomes 0x21 and is not. The byte 0xC3 becomes 0xA3, but ~word
  // clears its high bit, so UTF-8 bytes are never flagged.
  return (word - kOnes * limit) & ~word & kHighBits;
}

constexpr std::uint64_t BytesEqual(std::uint64_t word, std::uint8_t byte) {
  // XOR turns each byte equal to `byte` into zero, and zero is the only byte below 1.
  return BytesBelow(word ^ (kOnes * byte), 1);
}

// The first byte from `at` that ends the plain run of a string: a quotation
// mark, a backslash or a control character; `end` when there is none. Eight
// bytes at a time where the text allows.
const char* EndOfPlainRun(const char* at, const char* end) {
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t stops =
        BytesEqual(word, '"') | BytesEqual(word, '\\') | BytesBelow(word, 0x20);
    if (stops != 0) {
      // The text is read in memory order; the lowest flagged bit is the
      // first stop on a little-endian machine, which both targets are.
      static_assert(std::endian::native == std::endian::little);
      // The flag of byte i is bit 8i+7, so dividing by 8 gives i: a stop in byte 3 sets bit 31,
      // and 31 / 8 is 3.
      return at + std::countr_zero(stops) / 8;
    }
    at += 8;
  }
  while (at != end && *at != '"' && *at != '\\' && static_cast<unsigned char>(*at) >= 0x20) ++at;
  return at;
}

// The character at `offset` for messages: itself when it is printable ASCII,
// else its code point.
std::string Describe(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return "the end of the text";
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
  std::size_t position = offset;
  const char32_t code_point = byte < 0x80 ? byte : NextCodePoint(text, position);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string described = "U+";
  // Gives four hex digits up to 0xFFFF and six above: 0x09 prints as U+0009 and 0x1F600 as
  // U+01F600.
  int shift = code_point > 0xFFFF ? 20 : 12;
  for (; shift >= 0; shift -= 4) described += kDigits[(code_point >> shift) & 0xF];
  if (code_point == 0xFEFF) described += " (a byte-order mark)";
  return described;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

JsonScanner::JsonScanner(std::string_view text, int max_depth)
    : begin_(text.data()),
      next_(text.data()),
      end_(text.data() + text.size()),
      max_depth_(max_depth) {}

void JsonScanner::Fail(std::size_t offset, const std::string& what) const {
  throw errors::Error(errors::ErrorKind::kJson,
                      "Invalid JSON at byte " + std::to_string(offset) + ": " + what);
}

std::string JsonScanner::DescribeAt(std::size_t offset) const {
  return Describe(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)), offset);
}

void JsonScanner::FailUnexpected(const char* expected) {
  Peek();
  const std::size_t offset = Offset();
  Fail(offset, std::string(expected) + " expected, found " + DescribeAt(offset));
}

void JsonScanner::Open() {
  // Depth rises before the check, so max_depth 2 fails when the third level opens. next_ is not
  // advanced, so the offset points at the bracket.
  if (++depth_ > max_depth_) {
    Fail(Offset(), "more than " + std::to_string(max_depth_) + " levels of nesting");
  }
  ++next_;
}

bool JsonScanner::CloseIfNext(char closing) {
  if (Peek() != closing) return false;
  ++next_;
  Close();
  return true;
}

bool JsonScanner::NextIn(char closing) {
  const int next = Peek();
  if (next == ',') {
    ++next_;
    return true;
  }
  // A trailing comma passes here. It fails on the next step, when the caller finds the closer
  // where a key or a value must be.
  if (next != closing) FailUnexpected(closing == '}' ? "',' or '}'" : "',' or ']'");
  ++next_;
  Close();
  return false;
}

std::string_view JsonScanner::ReadKey() {
  if (Peek() != '"') FailUnexpected("a key");
  const std::string_view key = ReadString();
  if (Peek() != ':') FailUnexpected("':'");
  ++next_;
  return key;
}

std::string_view JsonScanner::ReadString() {
  const char* start = ++next_;
  next_ = EndOfPlainRun(start, end_);
  if (next_ != end_ && *next_ == '"') {
    // A string without escapes is returned as a view into the text itself, with no copy.
    return std::string_view(start, static_cast<std::size_t>(next_++ - start));
  }
  return ReadEscaped(start);
}

// The rest of a string whose plain run from `start` ended at next_ on
// something other than its closing quotation mark.
std::string_view JsonScanner::ReadEscaped(const char* start) {
  // The plain run already scanned is copied first. Because unescaped_ is reused, the returned view
  // is valid only until the next escaped string.
  unescaped_.assign(start, next_);
  for (;;) {
    if (next_ == end_) Fail(Offset(), "the text ends inside a string");
    const char c = *next_;
    if (c == '"') {
      ++next_;
      return unescaped_;
    }
    if (c != '\\') {
      Fail(Offset(), DescribeAt(Offset()) + " must be escaped inside a string");
    }
    const char* escape = next_;
    if (end_ - next_ < 2) Fail(Offset(), "the text ends inside a string");
    switch (next_[1]) {
      case '"':
      case '\\':
      case '/': unescaped_ += next_[1]; break;
      case 'b': unescaped_ += '\b'; break;
      case 'f': unescaped_ += '\f'; break;
      case 'n': unescaped_ += '\n'; break;
      case 'r': unescaped_ += '\r'; break;
      case 't': unescaped_ += '\t'; break;
      case 'u': {
        char32_t unit = ReadEscapeUnit(escape);
        next_ = escape + 6;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          Fail(static_cast<std::size_t>(escape - begin_), "a low surrogate without a high one");
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (end_ - next_ < 2 || next_[0] != '\\' || next_[1] != 'u') {
            Fail(static_cast<std::size_t>(escape - begin_), "a high surrogate without a low one");
          }
          const char32_t low = ReadEscapeUnit(next_);
          if (low < 0xDC00 || low > 0xDFFF) {
            Fail(static_cast<std::size_t>(escape - begin_), "a high surrogate without a low one");
          }
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          next_ += 6;
        }
        AppendUtf8(unescaped_, unit);
        const char* plain = next_;
        next_ = EndOfPlainRun(plain, end_);
        unescaped_.append(plain, next_);
        continue;
      }
      default: Fail(static_cast<std::size_t>(escape - begin_), "an invalid escape");
    }
    // Each two-byte escape resumes after its second byte and copies the next plain run in one
    // piece.
    const char* plain = next_ + 2;
    next_ = EndOfPlainRun(plain, end_);
    unescaped_.append(plain, next_);
  }
}

// The UTF-16 code unit of the \uXXXX escape at `escape`.
char32_t JsonScanner::ReadEscapeUnit(const char* escape) {
  if (end_ - escape < 6)
    Fail(static_cast<std::size_t>(escape - begin_), "an incomplete \\u escape");
  char32_t unit = 0;
  for (int i = 2; i < 6; ++i) {
    const int digit = HexDigit(escape[i]);
    if (digit < 0) Fail(static_cast<std::size_t>(escape - begin_), "an invalid \\u escape");
    unit = unit << 4 | static_cast<char32_t>(digit);
  }
  return unit;
}

JsonScanner::Number JsonScanner::ReadNumber() {
  const char* start = next_;
  const char* at = next_;
  const auto digits = [&] {
    const char* first = at;
    while (at != end_ && IsDigit(*at)) ++at;
    return at != first;
  };
  // Follows the JSON grammar: a leading zero ends the integer part, so "012" reads as "0" and
  // leaves "12" to fail at the caller. A leading '+' or '.' is refused.
  if (at != end_ && *at == '-') ++at;
  if (at != end_ && *at == '0') {
    ++at;
  } else if (!digits()) {
    // next_ is moved to the failing byte so that the message reports that byte and its offset.
    next_ = at;
    FailUnexpected("a digit");
  }
  // Integral means no fraction and no exponent, not a whole value: 1.0 and 2e0 are both
  // non-integral.
  bool integral = true;
  if (at != end_ && *at == '.') {
    integral = false;
    ++at;
    if (!digits()) {
      next_ = at;
      FailUnexpected("a digit after '.'");
    }
  }
  if (at != end_ && (*at == 'e' || *at == 'E')) {
    integral = false;
    ++at;
    if (at != end_ && (*at == '+' || *at == '-')) ++at;
    if (!digits()) {
      next_ = at;
      FailUnexpected("a digit in the exponent");
    }
  }
  next_ = at;
  return Number{std::string_view(start, static_cast<std::size_t>(at - start)), integral};
}

void JsonScanner::ReadLiteral(std::string_view literal) {
  if (static_cast<std::size_t>(end_ - next_) < literal.size() ||
      std::string_view(next_, literal.size()) != literal) {
    FailUnexpected("a value");
  }
  next_ += literal.size();
}

bool JsonScanner::ReadBoolean() {
  // Callers have already seen 't' or 'f' here; ReadLiteral then checks the whole word, so "tru"
  // fails.
  const bool value = *next_ == 't';
  ReadLiteral(value ? "true" : "false");
  return value;
}

void JsonScanner::ReadNull() { ReadLiteral("null"); }

// Consumes any value without building anything while still counting depth, so skipped keys are
// held to the same nesting limit.
void JsonScanner::SkipValue() {
  switch (Peek()) {
    case '{':
      Open();
      if (CloseIfNext('}')) return;
      do {
        ReadKey();
        SkipValue();
      } while (NextIn('}'));
      return;
    case '[':
      Open();
      if (CloseIfNext(']')) return;
      do {
        SkipValue();
      } while (NextIn(']'));
      return;
    case '"': ReadString(); return;
    case 't':
    case 'f': ReadBoolean(); return;
    case 'n': ReadNull(); return;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': ReadNumber(); return;
    default: FailUnexpected("a value");
  }
}

void JsonScanner::ExpectEnd() {
  if (Peek() == kEnd) return;
  Fail(Offset(), DescribeAt(Offset()) + " after the top-level value");
}

bool Int32FromToken(std::string_view token, std::int32_t& value) {
  const bool negative = !token.empty() && token[0] == '-';
  const std::string_view digits = token.substr(negative ? 1 : 0);
  // At most ten digits keep the magnitude below 10^10, so the int64 accumulation cannot overflow.
  if (digits.empty() || digits.size() > 10) return false;
  std::int64_t magnitude = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  // The range is asymmetric: -2147483648 is accepted and 2147483648 is refused.
  if (signed_value < INT32_MIN || signed_value > INT32_MAX) return false;
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

}  // namespace Pellmor::TessaryCommon
