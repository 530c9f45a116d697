#ifndef MANIFEST_MAPPED_VALUE_H_
#define MANIFEST_MAPPED_VALUE_H_

// The values that type mappings read, store and write, in one type-erased
// form, and the JSON scalars that converters read them from.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "manifest/record_table.h"

namespace Pellmor::TessaryCommon {

// A list object of some record type, or an absent list of that type.
struct ListValue {
  std::shared_ptr<void> object;
  TypeIdentity type = typeid(void);
};

// One value of any member kind: a 32-bit integer, a boolean, a string (which
// may be absent), a record (which may be absent) or a list.
using MappedValue =
    std::variant<std::int32_t, bool, OptionalString, std::shared_ptr<Record>, ListValue>;

// Raises ErrorKind::kInvalidCast: a value of kind `found` where `wanted` was required.
[[noreturn]] void ThrowInvalidCast(const std::string& found, const std::string& wanted);

// The name of the kind of value `value` holds, for messages.
std::string MappedValueKind(const MappedValue& value);

// The value of a plain kind (std::int32_t, bool or OptionalString) held by
// `value`, or ErrorKind::kInvalidCast.
template <class T>
const T& ValueAs(const MappedValue& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  if constexpr (std::is_same_v<T, bool>) {
    ThrowInvalidCast(MappedValueKind(value), "boolean");
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    ThrowInvalidCast(MappedValueKind(value), "32-bit integer");
  } else {
    ThrowInvalidCast(MappedValueKind(value), "string");
  }
}

template <class T>
T TakeValue(MappedValue&& value) {
  ValueAs<T>(value);
  return std::get<T>(std::move(value));
}

// The record held by `value` as an `R`, without taking it; null when the
// record is absent.
template <class R>
const R* RecordAs(const MappedValue& value) {
  const auto* held = std::get_if<std::shared_ptr<Record>>(&value);
  if (held == nullptr) ThrowInvalidCast(MappedValueKind(value), "record");
  if (*held == nullptr) return nullptr;
  const auto* record = dynamic_cast<const R*>(held->get());
  if (record == nullptr) ThrowInvalidCast((*held)->TypeName(), typeid(R).name());
  return record;
}

// The record held by `value` as an `R`; null when the record is absent.
template <class R>
std::shared_ptr<R> TakeRecord(MappedValue&& value) {
  auto* held = std::get_if<std::shared_ptr<Record>>(&value);
  if (held == nullptr) ThrowInvalidCast(MappedValueKind(value), "record");
  if (*held == nullptr) return nullptr;
  auto record = std::dynamic_pointer_cast<R>(std::move(*held));
  if (record == nullptr) ThrowInvalidCast((*held)->TypeName(), typeid(R).name());
  return record;
}

template <class T>
ListValue WrapList(std::shared_ptr<RecordList<T>> list) {
  return ListValue{std::move(list), typeid(RecordList<T>)};
}

// The list held by `value` as a list of `T`, without taking it; null when the
// list is absent.
template <class T>
const RecordList<T>* ListAs(const MappedValue& value) {
  const auto* held = std::get_if<ListValue>(&value);
  if (held == nullptr) ThrowInvalidCast(MappedValueKind(value), "list");
  if (held->object == nullptr) return nullptr;
  if (held->type != typeid(RecordList<T>)) ThrowInvalidCast(held->type.name(), "list");
  return static_cast<const RecordList<T>*>(held->object.get());
}

// The list held by `value` as a list of `T`; null when the list is absent.
template <class T>
std::shared_ptr<RecordList<T>> TakeList(MappedValue&& value) {
  auto* held = std::get_if<ListValue>(&value);
  if (held == nullptr) ThrowInvalidCast(MappedValueKind(value), "list");
  if (held->object == nullptr) return nullptr;
  if (held->type != typeid(RecordList<T>)) ThrowInvalidCast(held->type.name(), "list");
  return std::static_pointer_cast<RecordList<T>>(std::move(held->object));
}

// A JSON value other than an object or an array, as the reader met it.
struct JsonScalar {
  enum class Kind { kNull, kBoolean, kNumber, kString };

  Kind kind = Kind::kNull;
  bool boolean = false;
  // A string's unescaped text.
  std::string text;
  // Whether a number token consists of an optional minus sign and decimal
  // digits only (no fraction, no exponent), and then its value when that
  // fits in 64 bits.
  bool integral = false;
  std::optional<std::int64_t> integer;

  // "null", "a boolean", "a number" or "a string", for messages.
  const char* Describe() const;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_MAPPED_VALUE_H_
