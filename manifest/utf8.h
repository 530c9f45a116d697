#ifndef MANIFEST_UTF8_H_
#define MANIFEST_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace Pellmor::TessaryCommon {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at `position`, which is moved past it. A maximal
// subpart of an ill-formed sequence (as the Unicode Standard defines it) gives
// one U+FFFD and is skipped whole. `position` must be inside `text`.
char32_t NextCodePoint(std::string_view text, std::size_t& position);

// Appends the UTF-8 form of `code_point`.
void AppendUtf8(std::string& text, char32_t code_point);

// The number of UTF-16 code units of `text` (each maximal invalid subpart
// counting as one U+FFFD).
std::size_t Utf16Length(std::string_view text);

// The offset of the first byte of `text` that is not part of well-formed
// UTF-8, or text.size() when there is none.
std::size_t FirstInvalidUtf8(std::string_view text);

// `bytes` decoded as UTF-8 into well-formed UTF-8 text: every maximal invalid
// subpart becomes one U+FFFD. A byte-order mark at the start is kept. Text
// that is well formed already is returned as it is, without a copy.
std::string DecodeUtf8(std::string bytes);

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_UTF8_H_
