#ifndef MANIFEST_JSON_READING_H_
#define MANIFEST_JSON_READING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "manifest/json_scanner.h"
#include "manifest/mapped_value.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// About twice the records that a realistic catalog of the largest accepted
// size holds (some 130 bytes of text per entry).
inline constexpr std::size_t kMaxRecordsPerDocument = std::size_t{1} << 22;

// Reads `text`, UTF-8 holding exactly one JSON value with optional JSON
// whitespace around it, as a value of `root`'s type, driven by the type
// mappings of root's settings object:
//  - the grammar as JsonScanner checks it, at most max_depth() objects and
//    arrays open at once, skipped ones too, nothing but whitespace after the
//    value;
//  - keys match a member's key exactly after unescaping; other keys are
//    skipped with their value, whatever it holds; a repeated key's later
//    value wins;
//  - a present object or array always makes a new record or list;
//  - null gives an absent record, list, list element or string; scalars are
//    read by the value mapping's converter.
// A top-level null gives an absent value. Every breach raises
// ErrorKind::kJson with the byte position in its message.
//
// A text that would make more than `max_records` records, or lists holding
// more than twice that many elements in all, raises ErrorKind::kTooLarge:
// "{}" or "null" costs a few bytes of text but far more of memory, so the
// size cap of the text alone does not bound the memory a read takes.
MappedValue ReadJson(std::string_view text, const TypeMapping& root,
                     std::size_t max_records = kMaxRecordsPerDocument);

// One read of a text through type mappings. The record mappings' own object
// readers (generated from the member tables) read through it: typed reads for
// members whose mapping is generated, ReadValue for any other.
class DocumentReader {
 public:
  // Where the coming value stands, for messages: under a key, as an element
  // of a list, or (neither) at the top.
  struct Place {
    const std::string* key = nullptr;
    const TypeMapping* list = nullptr;
  };

  DocumentReader(std::string_view text, const TypeMapping& root, std::size_t max_records);

  // The whole text as a value of the root's type.
  MappedValue ReadDocument();

  JsonScanner& scanner() { return scanner_; }

  // The coming value through `mapping`, whatever its kind.
  MappedValue ReadValue(const TypeMapping& mapping, Place place);

  // The coming value as the facility's own converters read it.
  std::int32_t ReadInt32(Place place);
  bool ReadBoolean(Place place);
  OptionalString ReadString(Place place);

  // Consumes the '{' of an object that makes a record, counting it.
  void OpenRecord();
  // Counts one more list element.
  void CountElement();

  // Raises the JSON error for a value of the wrong kind at the coming value.
  [[noreturn]] void FailKind(Place place, const char* expected);

 private:
  MappedValue ReadScalar(const TypeMapping& mapping, Place place);
  MappedValue ReadList(const TypeMapping& mapping, Place place);
  [[noreturn]] void FailAt(std::size_t offset, Place place, const std::string& what);

  JsonScanner scanner_;
  const TypeMapping& root_;
  const std::size_t max_records_;
  std::size_t records_ = 0;
  std::size_t elements_ = 0;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_JSON_READING_H_
