/*
 * Out-of-line helpers for mapped values: the invalid-cast error and the kind names its messages
 * use.
 */
#include "manifest/mapped_value.h"

#include <string>

#include "errors/error.h"

namespace Pellmor::TessaryCommon {

void ThrowInvalidCast(const std::string& found, const std::string& wanted) {
  throw errors::Error(errors::ErrorKind::kInvalidCast,
                      "Unable to cast a value of type '" + found + "' to type '" + wanted + "'.");
}

std::string MappedValueKind(const MappedValue& value) {
  // The cases follow MappedValue's alternative order (int32, bool, string, record); index 4, the
  // list, falls to default.
  switch (value.index()) {
    case 0: return "32-bit integer";
    case 1: return "boolean";
    case 2: return "string";
    case 3: {
      const auto& record = std::get<std::shared_ptr<Record>>(value);
      // An absent record has no TypeName, so the generic word is used instead.
      return record ? record->TypeName() : "record";
    }
    default: return "list";
  }
}

const char* JsonScalar::Describe() const {
  switch (kind) {
    case Kind::kNull: return "null";
    case Kind::kBoolean: return "a boolean";
    case Kind::kNumber: return "a number";
    case Kind::kString: return "a string";
  }
  return "a value";
}

}  // namespace Pellmor::TessaryCommon
