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

// A member with read and write accessors.
template <class R, auto Get, auto Set>
MemberInfo SettableMember(const char* name) {
  using M = MemberOf<R, Get>;
  MemberInfo info;
  info.name = name;
  info.type = MemberType<M>::Identity();
  info.declaring_type = typeid(R);
  info.get = [](const Object& object) -> MappedValue {
    return MemberType<M>::Wrap((RecordOf<R>(object).*Get)());
  };
  info.set = [](Object& object, MappedValue value) {
    (RecordOf<R>(object).*Set)(MemberType<M>::Take(std::move(value)));
  };
  return info;
}

// A member of a positional record: fixed at construction, so its write
// accessor always fails.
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
  info.set = [](Object&, MappedValue) {
    throw platform::Error(platform::ErrorKind::kInvalidOperation,
                          "Setting init-only properties is not supported in generated mappings.");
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

}  // namespace Pellmor::TessaryCommon::generated

#endif  // MANIFEST_GENERATED_MEMBERS_H_
