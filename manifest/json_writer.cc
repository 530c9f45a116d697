/*
 * Writes compact JSON through a stack of open levels, each recording whether it is an object and
 * whether it already holds an item. Every value write goes through BeforeValue, which places the
 * comma or consumes the pending key, and then AfterValue, which marks the level as non-empty or
 * the document as complete. In objects, WriteKey places the comma and sets key_written_, and the
 * next value clears it. Strings and keys go through AppendEscaped, which copies the longest prefix
 * that needs no escape and then escapes character by character.
 */
#include "manifest/json_writer.h"

#include <charconv>
#include <string>

#include "errors/error.h"
#include "manifest/utf8.h"

namespace Pellmor::TessaryCommon {
namespace {

// The characters below U+0080 that the default policy escapes.
bool NeedsEscape(unsigned char c) {
  // Any byte from 0x80 up, lead or continuation, counts, so the prefix scan in AppendEscaped stops
  // at the first non-ASCII character.
  switch (c) {
    case '"':
    case '&':
    case '\'':
    case '+':
    case '<':
    case '>':
    case '`':
    case '\\':
    case 0x7F: return true;
    default: return c < 0x20 || c >= 0x80;
  }
}

void AppendUnit(std::string& out, char32_t unit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t position = 0;
  while (position < text.size() && !NeedsEscape(static_cast<unsigned char>(text[position]))) {
    ++position;
  }
  out.append(text.substr(0, position));
  while (position < text.size()) {
    const auto c = static_cast<unsigned char>(text[position]);
    if (c >= 0x80) {
      // NextCodePoint moves position past the whole sequence; the continue below depends on that
      // to avoid looping on the same byte.
      const char32_t code_point = NextCodePoint(text, position);
      if (code_point >= 0x10000) {
        AppendUnit(out, 0xD800 + ((code_point - 0x10000) >> 10));
        AppendUnit(out, 0xDC00 + ((code_point - 0x10000) & 0x3FF));
      } else {
        AppendUnit(out, code_point);
      }
      continue;
    }
    ++position;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (NeedsEscape(c)) {
          AppendUnit(out, c);
        } else {
          out += static_cast<char>(c);
        }
        break;
    }
  }
}

EncodedKey EncodedKey::Encode(std::string_view text) {
  EncodedKey key;
  AppendEscaped(key.utf8, text);
  key.text = std::string(text);
  return key;
}

JsonWriter::JsonWriter(int max_depth) : max_depth_(max_depth) {}

void JsonWriter::Refuse(const std::string& what) const {
  throw errors::Error(errors::ErrorKind::kInvalidOperation, "Cannot write JSON: " + what);
}

void JsonWriter::BeforeValue() {
  if (levels_.empty()) {
    // Only one top-level value is allowed; once a value has closed at depth zero, any further
    // value is refused.
    if (complete_) Refuse("the document already holds its one value");
    return;
  }
  Level& level = levels_.back();
  if (level.object) {
    // Clearing the flag here hands the key to this value, so a later value in the same object
    // needs a key of its own.
    if (!key_written_) Refuse("a value inside an object needs a key first");
    key_written_ = false;
  } else if (level.has_items) {
    // Array elements after the first get their comma here; in objects, WriteKey writes it instead.
    out_ += ',';
  }
}

void JsonWriter::AfterValue() {
  if (levels_.empty()) {
    complete_ = true;
  } else {
    levels_.back().has_items = true;
  }
}

void JsonWriter::Begin(bool object) {
  // With max_depth 64, the 64th level may open and the 65th is refused, before anything is
  // appended.
  if (depth() >= max_depth_) {
    Refuse("the nesting would exceed the maximum depth of " + std::to_string(max_depth_));
  }
  BeforeValue();
  out_ += object ? '{' : '[';
  levels_.push_back(Level{object, false});
}

void JsonWriter::End(bool object) {
  if (levels_.empty() || levels_.back().object != object) {
    Refuse(object ? "no object is open" : "no array is open");
  }
  if (key_written_) Refuse("the last key has no value");
  out_ += object ? '}' : ']';
  levels_.pop_back();
  // A closed object or array counts as one value of its parent, or completes the document at the
  // top.
  AfterValue();
}

void JsonWriter::BeginObject() { Begin(true); }
void JsonWriter::EndObject() { End(true); }
void JsonWriter::BeginArray() { Begin(false); }
void JsonWriter::EndArray() { End(false); }

void JsonWriter::WriteNullValue() {
  BeforeValue();
  out_ += "null";
  AfterValue();
}

void JsonWriter::WriteStringValue(std::string_view text) {
  // A UTF-16 code unit takes at least one byte, so only long text needs counting.
  if (text.size() > kMaxStringLength && Utf16Length(text) > kMaxStringLength) {
    throw errors::Error(errors::ErrorKind::kArgument,
                        "The string of " + std::to_string(Utf16Length(text)) +
                            " UTF-16 code units is too long to be written.");
  }
  // The length check comes first, so a refused string leaves both the output and the pending key
  // unchanged.
  BeforeValue();
  out_ += '"';
  AppendEscaped(out_, text);
  out_ += '"';
  AfterValue();
}

void JsonWriter::WriteNumberValue(std::int32_t value) {
  BeforeValue();
  // The longest int32 text, "-2147483648", takes 11 bytes; to_chars writes no terminator, so only
  // up to ptr is appended.
  char digits[16];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  AfterValue();
}

void JsonWriter::WriteBooleanValue(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  AfterValue();
}

void JsonWriter::WriteKey(const EncodedKey& key) {
  if (levels_.empty() || !levels_.back().object) Refuse("a key stands only inside an object");
  if (key_written_) Refuse("the last key has no value");
  // has_items is set by the previous member's value, so this comma falls between complete members
  // only.
  if (levels_.back().has_items) out_ += ',';
  out_ += '"';
  out_ += key.utf8;
  out_ += "\":";
  key_written_ = true;
}

void JsonWriter::WriteNull(const EncodedKey& key) {
  WriteKey(key);
  WriteNullValue();
}

void JsonWriter::WriteString(const EncodedKey& key, std::string_view text) {
  WriteKey(key);
  WriteStringValue(text);
}

void JsonWriter::WriteString(const EncodedKey& key, const std::optional<std::string>& text) {
  if (text) {
    WriteString(key, std::string_view(*text));
  } else {
    WriteNull(key);
  }
}

void JsonWriter::WriteNumber(const EncodedKey& key, std::int32_t value) {
  WriteKey(key);
  WriteNumberValue(value);
}

void JsonWriter::WriteBoolean(const EncodedKey& key, bool value) {
  WriteKey(key);
  WriteBooleanValue(value);
}

}  // namespace Pellmor::TessaryCommon
