/*
 * Drives one typed read of a JSON text. DocumentReader steps the scanner according to each
 * mapping's kind: records, lists, or scalars read by a converter. It counts records and list
 * elements against a cap. Record mappings' own object readers call back into ReadValue and the
 * typed Read helpers, so the scanner, its depth and both counters are shared across the whole
 * recursion. Every failure goes through the scanner's Fail, which prefixes the byte offset; Where
 * names the value that was being read.
 */
#include "manifest/json_reading.h"

#include <charconv>
#include <string>
#include <utility>

#include "errors/error.h"
#include "manifest/json_converter.h"

namespace Pellmor::TessaryCommon {
namespace {

[[noreturn]] void TooLarge(std::size_t limit, const char* what) {
  throw errors::Error(errors::ErrorKind::kTooLarge,
                      "the document holds more than " + std::to_string(limit) + " " + what);
}

std::string Where(DocumentReader::Place place) {
  // A place that has a key is described by its key, even if a list is also set.
  if (place.key != nullptr) return "the value of '" + *place.key + "'";
  if (place.list != nullptr) return "an element of a " + place.list->name();
  return "the top-level value";
}

// What a value beginning with `next` is, for messages; null when no value
// can begin with it.
const char* KindOfValue(int next) {
  switch (next) {
    case '{': return "an object";
    case '[': return "an array";
    case '"': return "a string";
    case 't':
    case 'f': return "a boolean";
    case 'n': return "null";
    case '-': return "a number";
    default: return next >= '0' && next <= '9' ? "a number" : nullptr;
  }
}

}  // namespace

MappedValue ReadJson(std::string_view text, const TypeMapping& root, std::size_t max_records) {
  return DocumentReader(text, root, max_records).ReadDocument();
}

DocumentReader::DocumentReader(std::string_view text, const TypeMapping& root,
                               std::size_t max_records)
    : scanner_(text, root.settings().max_depth()), root_(root), max_records_(max_records) {}

MappedValue DocumentReader::ReadDocument() {
  MappedValue value = ReadValue(root_, Place{});
  // Without this check, trailing text such as "{} x" would be accepted after a complete value.
  scanner_.ExpectEnd();
  return value;
}

void DocumentReader::FailAt(std::size_t offset, Place place, const std::string& what) {
  scanner_.Fail(offset, Where(place) + ": " + what);
}

void DocumentReader::FailKind(Place place, const char* expected) {
  const int next = scanner_.Peek();
  const char* found = KindOfValue(next);
  // A byte that cannot begin any value gets the scanner's generic message, because there is no
  // kind to name.
  if (found == nullptr) scanner_.FailUnexpected("a value");
  FailAt(scanner_.Offset(), place, std::string("expected ") + expected + ", found " + found);
}

void DocumentReader::OpenRecord() {
  scanner_.Open();
  // The count rises before the check, so with max_records 2 the third record raises; its '{' has
  // already been consumed by then.
  if (++records_ > max_records_) TooLarge(max_records_, "records");
}

void DocumentReader::CountElement() {
  // The element cap covers all lists in the document together, not each list: the default 1 << 22
  // records allows 1 << 23 elements in total.
  if (++elements_ > 2 * max_records_) TooLarge(2 * max_records_, "list elements");
}

MappedValue DocumentReader::ReadValue(const TypeMapping& mapping, Place place) {
  switch (mapping.kind()) {
    case MappingKind::kValue: return ReadScalar(mapping, place);
    case MappingKind::kList: return ReadList(mapping, place);
    default: break;
  }
  // Only record mappings get this far. Null gives an absent record; otherwise an object is
  // required, and it is counted before the mapping's reader takes over just after the '{'.
  const int next = scanner_.Peek();
  if (next == 'n') {
    scanner_.ReadNull();
    return std::shared_ptr<Record>();
  }
  // The temporary string lives until the end of the full expression, which FailKind never leaves
  // because it always throws.
  if (next != '{') FailKind(place, ("an object for " + mapping.name()).c_str());
  OpenRecord();
  return mapping.ReadObject(*this);
}

MappedValue DocumentReader::ReadList(const TypeMapping& mapping, Place place) {
  const int next = scanner_.Peek();
  if (next == 'n') {
    scanner_.ReadNull();
    // An absent list still carries the mapping's type next to its null pointer.
    return ListValue{nullptr, mapping.type()};
  }
  if (next != '[') FailKind(place, ("an array for a " + mapping.name()).c_str());
  scanner_.Open();
  ListValue list = mapping.CreateList();
  const TypeMapping& element = mapping.ElementMapping();
  // An empty array returns the fresh list. Otherwise the loop reads at least one element, and
  // NextIn consumes each ',' or the closing ']'.
  if (scanner_.CloseIfNext(']')) return list;
  do {
    CountElement();
    mapping.Append(list, ReadValue(element, Place{nullptr, &mapping}));
  } while (scanner_.NextIn(']'));
  return list;
}

// A value read by a converter: a JSON scalar of any kind, handed over whole.
MappedValue DocumentReader::ReadScalar(const TypeMapping& mapping, Place place) {
  const int next = scanner_.Peek();
  const std::size_t offset = scanner_.Offset();
  JsonScalar scalar;
  switch (next) {
    case '{':
    case '[':
      scanner_.Open();  // the level counts before the kind is refused
      FailAt(offset, place,
             std::string(KindOfValue(next)) + " cannot be read as " + mapping.name());
    case '"':
      scalar.kind = JsonScalar::Kind::kString;
      scalar.text = std::string(scanner_.ReadString());
      break;
    case 't':
    case 'f':
      scalar.kind = JsonScalar::Kind::kBoolean;
      scalar.boolean = scanner_.ReadBoolean();
      break;
    // Null leaves the scalar default-constructed and still goes to the converter, which decides
    // whether to accept it.
    case 'n': scanner_.ReadNull(); break;
    default: {
      if (KindOfValue(next) == nullptr) scanner_.FailUnexpected("a value");
      const JsonScanner::Number number = scanner_.ReadNumber();
      scalar.kind = JsonScalar::Kind::kNumber;
      scalar.integral = number.integral;
      std::int64_t value = 0;
      const char* end = number.token.data() + number.token.size();
      // from_chars must consume the whole token. An integral token beyond the int64 range fails
      // here and leaves the integer empty, which the Int32 converter reports as out of range.
      if (number.integral && std::from_chars(number.token.data(), end, value).ptr == end) {
        scalar.integer = value;
      }
      break;
    }
  }
  // Only kJson errors are rethrown with the offset and place; errors of any other kind pass
  // through untouched.
  try {
    return mapping.converter()->Read(scalar, mapping.type());
  } catch (const errors::Error& error) {
    if (error.kind() != errors::ErrorKind::kJson) throw;
    FailAt(offset, place, error.what());
  }
}

std::int32_t DocumentReader::ReadInt32(Place place) {
  const int next = scanner_.Peek();
  if (next != '-' && (next < '0' || next > '9')) FailKind(place, "a 32-bit integer");
  const std::size_t offset = scanner_.Offset();
  const JsonScanner::Number number = scanner_.ReadNumber();
  if (!number.integral) FailAt(offset, place, "a 32-bit integer has no fraction and no exponent");
  std::int32_t value = 0;
  // No converter or int64 step is involved here: Int32FromToken checks the range straight from the
  // token's digits.
  if (!Int32FromToken(number.token, value)) {
    FailAt(offset, place, "the number is outside the range of a 32-bit integer");
  }
  return value;
}

bool DocumentReader::ReadBoolean(Place place) {
  const int next = scanner_.Peek();
  if (next != 't' && next != 'f') FailKind(place, "true or false");
  return scanner_.ReadBoolean();
}

OptionalString DocumentReader::ReadString(Place place) {
  const int next = scanner_.Peek();
  if (next == 'n') {
    scanner_.ReadNull();
    return std::nullopt;
  }
  if (next != '"') FailKind(place, "a string");
  const std::string_view text = scanner_.ReadString();
  // The view is copied because it may point into the scanner's unescape buffer, which the next
  // escaped string overwrites.
  return OptionalString(std::in_place, text.data(), text.size());
}

}  // namespace Pellmor::TessaryCommon
