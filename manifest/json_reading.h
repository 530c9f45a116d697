#ifndef MANIFEST_JSON_READING_H_
#define MANIFEST_JSON_READING_H_

#include <string_view>

#include "manifest/mapped_value.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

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
MappedValue ReadJson(std::string_view text, const TypeMapping& root);

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_JSON_READING_H_
