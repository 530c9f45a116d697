/*
 * Decodes and measures UTF-8 text. NextCodePoint reads one code point and advances the position,
 * answering the replacement character for any malformed sequence. The other functions build on it:
 * Utf16Length counts UTF-16 units, FirstInvalidUtf8 finds the first malformed byte, and DecodeUtf8
 * returns valid input unchanged and otherwise a copy with each malformed sequence replaced.
 */
#include "manifest/utf8.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace Pellmor::TessaryCommon {

char32_t NextCodePoint(std::string_view text, std::size_t& position) {
  const auto byte_at = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // position must be below text.size(). The lead byte is consumed even when it is invalid, so a
  // bad lead advances by one.
  const std::uint8_t lead = byte_at(position++);
  if (lead < 0x80) return lead;

  // The lead byte gives the number of trailing bytes and the range of the
  // first of them (which excludes overlong forms, surrogates and values past
  // U+10FFFF); every later trailing byte lies in 80..BF.
  int trailing;
  char32_t code_point;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    code_point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Bytes 80..C1 (continuation bytes and overlong two-byte leads) and F5..FF start no sequence.
    return kReplacementCharacter;
  }
  for (int i = 0; i < trailing; ++i) {
    // On a missing or out-of-range trailing byte, position stays on that byte, so the next call
    // reads it as a lead. For example, E2 41 gives the replacement character and then 'A'.
    if (position >= text.size()) return kReplacementCharacter;
    const std::uint8_t next = byte_at(position);
    if (next < low || next > high) return kReplacementCharacter;
    // Each trailing byte adds six bits. For E2 82 AC the value goes 0x2, then 0x82, then 0x20AC.
    code_point = (code_point << 6) | (next & 0x3Fu);
    ++position;
    low = 0x80;
    high = 0xBF;
  }
  return code_point;
}

// code_point is expected to be at most 0x10FFFF; the last branch covers 0x10000 and up.
void AppendUtf8(std::string& text, char32_t code_point) {
  const auto put = [&text](char32_t bits) { text.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    // Code points from U+10000 up take a surrogate pair. Each malformed sequence counts as one
    // unit, the one of the replacement character.
    units += NextCodePoint(text, position) >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::size_t FirstInvalidUtf8(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t position = 0;
  while (position < text.size()) {
    // Runs of ASCII, which is most of a document, eight bytes at a time.
    while (text.size() - position >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + position, sizeof word);
      // A set high bit in any of the eight bytes means a non-ASCII byte. The fast scan stops and
      // the byte-wise path below locates it.
      if ((word & kHighBits) != 0) break;
      position += 8;
    }
    if (position == text.size()) break;
    if (static_cast<std::uint8_t>(text[position]) < 0x80) {
      ++position;
      continue;
    }
    const std::size_t start = position;
    // NextCodePoint also answers the replacement character for that character's own valid
    // encoding, EF BF BD, so those three bytes are told apart from an error.
    if (NextCodePoint(text, position) == kReplacementCharacter &&
        text.substr(start, 3) != "\xEF\xBF\xBD") {
      return start;
    }
  }
  return text.size();
}

std::string DecodeUtf8(std::string bytes) {
  const std::string_view view(bytes);
  std::size_t position = FirstInvalidUtf8(view);
  if (position == view.size()) return bytes;

  // The valid prefix is copied as it is. Extra room is reserved because each replaced byte grows
  // to three.
  std::string text(view.substr(0, position));
  text.reserve(view.size() + view.size() / 2);
  while (position < view.size()) {
    const std::size_t start = position;
    const char32_t code_point = NextCodePoint(view, position);
    if (code_point < 0x80 || code_point == kReplacementCharacter) {
      AppendUtf8(text, code_point);
    } else {
      // Valid multibyte sequences are copied from the input rather than re-encoded.
      text.append(view.substr(start, position - start));
    }
  }
  return text;
}

}  // namespace Pellmor::TessaryCommon
