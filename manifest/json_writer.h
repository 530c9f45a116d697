#ifndef MANIFEST_JSON_WRITER_H_
#define MANIFEST_JSON_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pellmor::TessaryCommon {

// Appends `text` (UTF-8) as the default escaping policy writes it inside a
// JSON string, without the quotation marks. The output is ASCII: ' ' to '~'
// stay as they are except " & ' + < > ` (six-character escapes) and \ ("\\");
// \b \t \n \f \r get their two-character escapes; every other control
// character, U+007F and everything from U+0080 up becomes \uXXXX with
// uppercase digits, a character beyond U+FFFF as its two surrogates; invalid
// UTF-8 becomes \uFFFD. Text that needs no escape is copied unchanged.
void AppendEscaped(std::string& out, std::string_view text);

// A member key, escaped and encoded once so that writing copies its bytes.
struct EncodedKey {
  std::string utf8;  // the escaped UTF-8 bytes, written as they are
  std::string text;  // the key itself

  static EncodedKey Encode(std::string_view text);
};

// Writes compact JSON text (no white space at all) as UTF-8 without a
// byte-order mark. It checks the structure of what it is asked to write and
// raises ErrorKind::kInvalidOperation for a value or key out of place, a
// mismatched end, a second top-level value, or an object or array begun when
// max_depth are already open; a string longer than kMaxStringLength UTF-16
// code units raises ErrorKind::kArgument. What was written before an error
// stays written.
class JsonWriter {
 public:
  static constexpr std::size_t kMaxStringLength = 166666666;

  explicit JsonWriter(int max_depth = 64);

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();

  void WriteNullValue();
  void WriteStringValue(std::string_view text);
  void WriteNumberValue(std::int32_t value);
  void WriteBooleanValue(bool value);

  // A key: its encoded bytes between quotation marks, then ':'.
  void WriteKey(const EncodedKey& key);
  // A key with its value.
  void WriteNull(const EncodedKey& key);
  void WriteString(const EncodedKey& key, std::string_view text);
  // The string, or null when it is absent.
  void WriteString(const EncodedKey& key, const std::optional<std::string>& text);
  void WriteNumber(const EncodedKey& key, std::int32_t value);
  void WriteBoolean(const EncodedKey& key, bool value);

  // Objects and arrays open at the moment.
  int depth() const { return static_cast<int>(levels_.size()); }
  // The text written so far.
  const std::string& text() const { return out_; }

 private:
  struct Level {
    bool object;
    bool has_items;
  };

  void BeforeValue();
  void AfterValue();
  void Begin(bool object);
  void End(bool object);
  [[noreturn]] void Refuse(const std::string& what) const;

  const int max_depth_;
  std::string out_;
  std::vector<Level> levels_;
  bool key_written_ = false;
  bool complete_ = false;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_JSON_WRITER_H_
