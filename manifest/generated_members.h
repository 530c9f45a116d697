#ifndef MANIFEST_GENERATED_MEMBERS_H_
#define MANIFEST_GENERATED_MEMBERS_H_

// Building blocks of the serializer contexts' type mappings: member table
// entries with their accessors, argument table entries, creators and list
// operations, all made from the records' own accessors.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "manifest/json_writer.h"
#include "manifest/mapped_value.h"
#include "manifest/records.h"
#include "manifest/type_mapping.h"
#include "platform/error.h"

namespace Pellmor::TessaryCommon::generated {

// The type identity of each member type and its MappedValue form.
template <class M>
struct MemberType;

template <>
struct MemberType<std::int32_t> {
  static TypeIdentity Identity() { return typeid(std::int32_t); }
  static MappedValue Wrap(std::int32_t value) { return value; }
  static std::int32_t Take(MappedValue&& value) {
    return TakeValue<std::int32_t>(std::move(value));
  }
  static MappedValue Zero() { return std::int32_t{0}; }
};

template <>
struct MemberType<bool> {
  static TypeIdentity Identity() { return typeid(bool); }
  static MappedValue Wrap(bool value) { return value; }
  static bool Take(MappedValue&& value) { return TakeValue<bool>(std::move(value)); }
  static MappedValue Zero() { return false; }
};

template <>
struct MemberType<OptionalString> {
  static TypeIdentity Identity() { return typeid(std::string); }
  static MappedValue Wrap(const OptionalString& value) { return value; }
  static OptionalString Take(MappedValue&& value) {
    return TakeValue<OptionalString>(std::move(value));
  }
  static MappedValue Zero() { return OptionalString(); }
};

template <class R>
struct MemberType<std::shared_ptr<R>> {
  static TypeIdentity Identity() { return typeid(R); }
  static MappedValue Wrap(const std::shared_ptr<R>& value) {
    return std::shared_ptr<Record>(value);
  }
  static std::shared_ptr<R> Take(MappedValue&& value) { return TakeRecord<R>(std::move(value)); }
  static MappedValue Zero() { return std::shared_ptr<Record>(); }
};

template <class T>
struct MemberType<std::shared_ptr<RecordList<T>>> {
  static TypeIdentity Identity() { return typeid(RecordList<T>); }
  static MappedValue Wrap(const std::shared_ptr<RecordList<T>>& value) { return WrapList(value); }
  static std::shared_ptr<RecordList<T>> Take(MappedValue&& value) {
    return TakeList<T>(std::move(value));
  }
  static MappedValue Zero() { return ListValue{nullptr, typeid(RecordList<T>)}; }
};

// `object` as an R, or ErrorKind::kInvalidCast.
template <class R, class O>
auto& RecordOf(O& object) {
  using Target = std::conditional_t<std::is_const_v<O>, const R, R>;
  auto* record = dynamic_cast<Target*>(&object);
  if (record == nullptr) ThrowInvalidCast(typeid(object).name(), typeid(R).name());
  return *record;
}

template <class R, auto Get>
using MemberOf = std::remove_cvref_t<decltype((std::declval<const R&>().*Get)())>;

// A member whose write accessor always fails: a member of a positional
// record, fixed at construction.
template <class R, auto Get>
MemberInfo InitOnlyMember(const char* name) {
  using M = MemberOf<R, Get>;
  MemberInfo info;
  info.name = name;
  info.type = MemberType<M>::Identity();
  info.declaring_type = typeid(R);
  info.get = [](const Object& object) -> MappedValue {
    return MemberType<M>::Wrap((RecordOf<R>(object).*Get)());
  };
  // The value is taken as the accessor's type has it: the settable form moves it in.
  info.set = [](Object&, MappedValue) {  // NOLINT(performance-unnecessary-value-param)
    throw platform::Error(platform::ErrorKind::kInvalidOperation,
                          "Setting init-only properties is not supported in generated mappings.");
  };
  return info;
}

// A member with read and write accessors; the write accessor stores what it
// receives, an absent value included.
template <class R, auto Get, auto Set>
MemberInfo SettableMember(const char* name) {
  MemberInfo info = InitOnlyMember<R, Get>(name);
  info.set = [](Object& object, MappedValue value) {
    (RecordOf<R>(object).*Set)(MemberType<MemberOf<R, Get>>::Take(std::move(value)));
  };
  return info;
}

// A construction argument of type M at `position`, without a default value.
template <class M>
ArgumentInfo Argument(const char* name, int position) {
  ArgumentInfo info;
  info.name = name;
  info.type = MemberType<M>::Identity();
  info.position = position;
  info.has_default_value = false;
  info.zero_value = MemberType<M>::Zero();
  return info;
}

template <class R>
std::shared_ptr<Record> CreateRecord() {
  return std::make_shared<R>();
}

template <class R, class... Arguments, std::size_t... I>
std::shared_ptr<Record> ConstructFrom(std::vector<MappedValue>& slots, std::index_sequence<I...>) {
  return std::make_shared<R>(MemberType<Arguments>::Take(std::move(slots[I]))...);
}

// Constructs an R from one slot per constructor argument, in position order.
template <class R, class... Arguments>
std::shared_ptr<Record> Construct(std::vector<MappedValue>& slots) {
  return ConstructFrom<R, Arguments...>(slots, std::index_sequence_for<Arguments...>());
}

template <class T>
ListValue CreateList() {
  return WrapList(std::make_shared<RecordList<T>>());
}

template <class T>
void AppendElement(ListValue& list, MappedValue element) {
  static_cast<RecordList<T>*>(list.object.get())->push_back(TakeRecord<T>(std::move(element)));
}

// The writer slot of a record mapping around a record write operation.
template <class R, void (*Handler)(JsonWriter&, const R*)>
void WriteRecord(JsonWriter& writer, const MappedValue& value) {
  Handler(writer, RecordAs<R>(value));
}

// The writer slot of a list mapping around a list write operation.
template <class T, void (*Handler)(JsonWriter&, const RecordList<T>*)>
void WriteList(JsonWriter& writer, const MappedValue& value) {
  Handler(writer, ListAs<T>(value));
}

// The record write operations' common form: null for an absent record (the
// comparison of two record references with an absent one), else an object
// whose members `write_members` writes.
template <class R, class WriteMembers>
void WriteObject(JsonWriter& writer, const R* record, WriteMembers write_members) {
  if (RecordsEqual(record, nullptr)) {
    writer.WriteNullValue();
    return;
  }
  writer.BeginObject();
  write_members(*record);
  writer.EndObject();
}

// The list write operations' common form: null for an absent list, else an
// array whose elements `write_element` writes, walked by index with the
// length read again before each element.
template <class T, class WriteElement>
void WriteElements(JsonWriter& writer, const RecordList<T>* list, WriteElement write_element) {
  if (list == nullptr) {
    writer.WriteNullValue();
    return;
  }
  writer.BeginArray();
  for (std::size_t i = 0; i < list->size(); ++i) write_element(writer, (*list)[i].get());
  writer.EndArray();
}

}  // namespace Pellmor::TessaryCommon::generated

#endif  // MANIFEST_GENERATED_MEMBERS_H_
