#ifndef MANIFEST_JSON_READING_H_
#define MANIFEST_JSON_READING_H_

#include <cstddef>
#include <string_view>

#include "manifest/mapped_value.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// About twice the records that a realistic catalog of the largest accepted
// size holds (some 130 bytes of text per entry).
inline constexpr std::size_t kMaxRecordsPerDocument = std::size_t{1} << 22;

// Reads `text`, UTF-8 holding exactly one JSON value with optional JSON
// whitespace around it, as a value of `root`'s type, driven by the type
// mappings of root's settings object:
//  - no comments, no comma before a closing bracket or brace, no byte-order
//    mark, nothing but whitespace after the value;
//  - at most max_depth() objects and arrays open at once, skipped ones too;
//  - keys match a member's key exactly after unescaping; other keys are
//    skipped with their value; a repeated key's later value wins;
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

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_JSON_READING_H_
