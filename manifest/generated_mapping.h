#ifndef MANIFEST_GENERATED_MAPPING_H_
#define MANIFEST_GENERATED_MAPPING_H_

// What a serializer context generates for a record from its member table
// (record_table.h): the member and argument tables of its mapping, its
// creator or constructor, the reader of its objects and its write handler.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "manifest/json_reading.h"
#include "manifest/json_scanner.h"
#include "manifest/json_writer.h"
#include "manifest/mapped_value.h"
#include "manifest/record_table.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon::generated {

// The type identity of a member's type and its MappedValue form.
template <class T>
struct ValueOf;

template <>
struct ValueOf<std::int32_t> {
  static TypeIdentity Identity() { return typeid(std::int32_t); }
  static MappedValue Wrap(std::int32_t value) { return value; }
  static std::int32_t Take(MappedValue&& value) {
    return TakeValue<std::int32_t>(std::move(value));
  }
};

template <>
struct ValueOf<bool> {
  static TypeIdentity Identity() { return typeid(bool); }
  static MappedValue Wrap(bool value) { return value; }
  static bool Take(MappedValue&& value) { return TakeValue<bool>(std::move(value)); }
};

template <>
struct ValueOf<OptionalString> {
  static TypeIdentity Identity() { return typeid(std::string); }
  static MappedValue Wrap(const OptionalString& value) { return value; }
  static OptionalString Take(MappedValue&& value) {
    return TakeValue<OptionalString>(std::move(value));
  }
};

template <class R>
struct ValueOf<std::shared_ptr<R>> {
  static TypeIdentity Identity() { return typeid(R); }
  static MappedValue Wrap(const std::shared_ptr<R>& value) {
    return std::shared_ptr<Record>(value);
  }
  static std::shared_ptr<R> Take(MappedValue&& value) { return TakeRecord<R>(std::move(value)); }
};

template <class T>
struct ValueOf<std::shared_ptr<RecordList<T>>> {
  static TypeIdentity Identity() { return typeid(RecordList<T>); }
  static MappedValue Wrap(const std::shared_ptr<RecordList<T>>& value) { return WrapList(value); }
  static std::shared_ptr<RecordList<T>> Take(MappedValue&& value) {
    return TakeList<T>(std::move(value));
  }
};

// The value a construction argument gets when its key is missing: absent
// for a string, a record or a list, 0 for an integer.
template <class T>
MappedValue ZeroOf() {
  if constexpr (IsRecordList<T>::value) {
    return ListValue{nullptr, ValueOf<T>::Identity()};
  } else if constexpr (IsRecordPointer<T>::value) {
    return std::shared_ptr<Record>();
  } else {
    return T{};
  }
}

// Settable records have a write accessor for every member, positional ones
// for none.
template <class R>
constexpr bool IsSettable() {
  return std::apply(
      [](const auto&... entries) {
        constexpr bool kFirst =
            !std::is_same_v<decltype(std::get<0>(R::Members()).set), std::nullptr_t>;
        static_assert(((!std::is_same_v<decltype(entries.set), std::nullptr_t> == kFirst) && ...),
                      "a record is either settable or positional in all its members");
        return kFirst;
      },
      R::Members());
}

template <class R>
constexpr auto kEntry = R::Members();

// `object` as an R, or ErrorKind::kInvalidCast.
template <class R, class O>
auto& RecordOf(O& object) {
  using Target = std::conditional_t<std::is_const_v<O>, const R, R>;
  auto* record = dynamic_cast<Target*>(&object);
  if (record == nullptr) ThrowInvalidCast(typeid(object).name(), typeid(R).name());
  return *record;
}

template <class R, std::size_t I>
MappedValue GetMember(const Object& object) {
  constexpr auto get = std::get<I>(kEntry<R>).get;
  return ValueOf<MemberValueAt<R, I>>::Wrap((RecordOf<R>(object).*get)());
}

template <class R, std::size_t I>
void SetMember(Object& object, MappedValue value) {
  constexpr auto set = std::get<I>(kEntry<R>).set;
  (RecordOf<R>(object).*set)(ValueOf<MemberValueAt<R, I>>::Take(std::move(value)));
}

// A positional record's members are fixed at construction. Its signature is
// that of every write accessor.
inline void RefuseInitOnly(Object&, MappedValue) {  // NOLINT(performance-unnecessary-value-param)
  throw errors::Error(errors::ErrorKind::kInvalidOperation,
                      "Setting init-only properties is not supported in generated mappings.");
}

template <class R, std::size_t I>
MemberInfo MemberInfoAt() {
  MemberInfo info;
  info.name = std::get<I>(kEntry<R>).name;
  info.type = ValueOf<MemberValueAt<R, I>>::Identity();
  info.declaring_type = typeid(R);
  info.get = &GetMember<R, I>;
  if constexpr (IsSettable<R>()) {
    info.set = &SetMember<R, I>;
  } else {
    info.set = &RefuseInitOnly;
  }
  return info;
}

template <class R>
using MemberIndices = std::make_index_sequence<kMemberCount<R>>;

// The member table of R's mapping, in declaration order.
template <class R, std::size_t... I>
std::vector<MemberInfo> MemberInfos(std::index_sequence<I...> /*members*/) {
  return {MemberInfoAt<R, I>()...};
}
template <class R>
std::vector<MemberInfo> MemberInfos() {
  return MemberInfos<R>(MemberIndices<R>());
}

template <class R, std::size_t I>
ArgumentInfo ArgumentInfoAt() {
  return ArgumentInfo{std::get<I>(kEntry<R>).name, ValueOf<MemberValueAt<R, I>>::Identity(),
                      static_cast<int>(I), false, ZeroOf<MemberValueAt<R, I>>()};
}

// The argument table of a positional record: one argument per member, in
// declaration order, none with a default value.
template <class R, std::size_t... I>
std::vector<ArgumentInfo> ArgumentInfos(std::index_sequence<I...> /*members*/) {
  return {ArgumentInfoAt<R, I>()...};
}
template <class R>
std::vector<ArgumentInfo> ArgumentInfos() {
  return ArgumentInfos<R>(MemberIndices<R>());
}

// The values of a positional record's construction arguments.
template <class R, class Indices = MemberIndices<R>>
struct SlotsOf;
template <class R, std::size_t... I>
struct SlotsOf<R, std::index_sequence<I...>> {
  using Type = std::tuple<MemberValueAt<R, I>...>;
  static_assert(std::is_constructible_v<R, MemberValueAt<R, I>...>,
                "a positional record's constructor takes its members in table order");
};

template <class R>
std::shared_ptr<Record> CreateRecord() {
  return std::make_shared<R>();
}

template <class R, std::size_t... I>
std::shared_ptr<Record> ConstructRecord(std::vector<MappedValue>& slots,
                                        std::index_sequence<I...> /*members*/) {
  return std::make_shared<R>(ValueOf<MemberValueAt<R, I>>::Take(std::move(slots[I]))...);
}
template <class R>
std::shared_ptr<Record> ConstructRecord(std::vector<MappedValue>& slots) {
  return ConstructRecord<R>(slots, MemberIndices<R>());
}

template <class T>
ListValue CreateList() {
  return WrapList(std::make_shared<RecordList<T>>());
}

template <class T>
void AppendElement(ListValue& list, MappedValue element) {
  static_cast<RecordList<T>*>(list.object.get())->push_back(TakeRecord<T>(std::move(element)));
}

// --- Reading ---

template <class T>
T ReadMemberValue(DocumentReader& reader, const TypeMapping::BoundMember& member);

// A list of T from the coming value through `mapping`, a generated list
// mapping: each element read by the element mapping's own object reader
// where that mapping is generated.
template <class T>
std::shared_ptr<RecordList<T>> ReadList(DocumentReader& reader, const TypeMapping& mapping,
                                        DocumentReader::Place place) {
  JsonScanner& scanner = reader.scanner();
  const int next = scanner.Peek();
  if (next != '[') return TakeList<T>(reader.ReadValue(mapping, place));
  scanner.Open();
  auto list = std::make_shared<RecordList<T>>();
  if (scanner.CloseIfNext(']')) return list;
  const TypeMapping& element = mapping.ElementMapping();
  const DocumentReader::Place element_place{nullptr, &mapping};
  do {
    reader.CountElement();
    const int first = scanner.Peek();
    if (element.generated() && first == '{') {
      reader.OpenRecord();
      list->push_back(std::static_pointer_cast<T>(element.ReadObject(reader)));
    } else if (element.generated() && first == 'n') {
      scanner.ReadNull();
      list->emplace_back();
    } else {
      list->push_back(TakeRecord<T>(reader.ReadValue(element, element_place)));
    }
  } while (scanner.NextIn(']'));
  return list;
}

template <class T>
T ReadMemberValue(DocumentReader& reader, const TypeMapping::BoundMember& member) {
  const TypeMapping& mapping = member.Mapping();
  const DocumentReader::Place place{&member.key(), nullptr};
  if (!mapping.generated()) return ValueOf<T>::Take(reader.ReadValue(mapping, place));
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return reader.ReadInt32(place);
  } else if constexpr (std::is_same_v<T, bool>) {
    return reader.ReadBoolean(place);
  } else if constexpr (std::is_same_v<T, OptionalString>) {
    return reader.ReadString(place);
  } else if constexpr (IsRecordList<T>::value) {
    return ReadList<typename IsRecordList<T>::Element>(reader, mapping, place);
  } else {
    using Nested = typename T::element_type;
    if (reader.scanner().Peek() != '{') return ValueOf<T>::Take(reader.ReadValue(mapping, place));
    reader.OpenRecord();
    return std::static_pointer_cast<Nested>(mapping.ReadObject(reader));
  }
}

// Reads the value of member `index` of R and hands it to `store` with the
// member's index as a compile-time constant.
template <class R, class Store, std::size_t... I>
void ReadMemberAt(DocumentReader& reader, const TypeMapping& mapping, std::size_t index,
                  Store& store, std::index_sequence<I...> /*members*/) {
  (void)((index == I && (store(std::integral_constant<std::size_t, I>(),
                               ReadMemberValue<MemberValueAt<R, I>>(reader, mapping.Members()[I])),
                         true)) ||
         ...);
}

// The members of an object of R whose '{' has been read, through its '}':
// a settable record is made with its defaults and set key by key, a
// positional one constructed at the end from one slot per member, each
// starting at its zero value. Keys without a member are skipped.
template <class R>
std::shared_ptr<Record> ReadRecordObject(DocumentReader& reader, const TypeMapping& mapping) {
  JsonScanner& scanner = reader.scanner();
  const auto& members = mapping.Members();
  const auto read_members = [&](auto& store) {
    if (scanner.CloseIfNext('}')) return;
    do {
      const std::string_view key = scanner.ReadKey();
      const TypeMapping::BoundMember* member = mapping.FindMember(key);
      if (member == nullptr) {
        scanner.SkipValue();
      } else {
        ReadMemberAt<R>(reader, mapping, static_cast<std::size_t>(member - members.data()), store,
                        MemberIndices<R>());
      }
    } while (scanner.NextIn('}'));
  };
  if constexpr (IsSettable<R>()) {
    auto record = std::make_shared<R>();
    auto store = [&record](auto index, auto&& value) {
      constexpr auto set = std::get<decltype(index)::value>(kEntry<R>).set;
      (record.get()->*set)(std::forward<decltype(value)>(value));
    };
    read_members(store);
    return record;
  } else {
    typename SlotsOf<R>::Type slots;
    auto store = [&slots](auto index, auto&& value) {
      std::get<decltype(index)::value>(slots) = std::forward<decltype(value)>(value);
    };
    read_members(store);
    return std::apply([](auto&... values) { return std::make_shared<R>(std::move(values)...); },
                      slots);
  }
}

// What a record mapping is made of, all from R's table.
template <class R>
RecordOperations RecordOperationsOf() {
  RecordOperations operations;
  if constexpr (IsSettable<R>()) {
    operations.create = &CreateRecord<R>;
  } else {
    operations.construct = &ConstructRecord<R>;
    operations.arguments = &ArgumentInfos<R>;
  }
  operations.members = [](const MappingScope&) { return MemberInfos<R>(); };
  operations.read_object = &ReadRecordObject<R>;
  return operations;
}

// --- Writing ---

template <class Context, class T>
void WriteListArray(JsonWriter& writer, const RecordList<T>* list);

// Null for an absent record (the comparison of two record references with
// an absent one), else an object holding every member in declaration order,
// each under its key from the context's EncodedKeys.
template <class Context, class R>
void WriteRecordObject(JsonWriter& writer, const R* record) {
  if (RecordsEqual(record, nullptr)) {
    writer.WriteNullValue();
    return;
  }
  const std::vector<EncodedKey>& keys = Context::EncodedKeys();
  std::size_t key = Context::template KeyOffset<R>();
  writer.BeginObject();
  ForEachMember<R>([&](const auto& entry) {
    const EncodedKey& encoded = keys[key++];
    const auto& value = (record->*entry.get)();
    using T = std::remove_cvref_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::int32_t>) {
      writer.WriteNumber(encoded, value);
    } else if constexpr (std::is_same_v<T, bool>) {
      writer.WriteBoolean(encoded, value);
    } else if constexpr (std::is_same_v<T, OptionalString>) {
      writer.WriteString(encoded, value);
    } else if constexpr (IsRecordList<T>::value) {
      writer.WriteKey(encoded);
      WriteListArray<Context, typename IsRecordList<T>::Element>(writer, value.get());
    } else {
      writer.WriteKey(encoded);
      WriteRecordObject<Context, typename T::element_type>(writer, value.get());
    }
  });
  writer.EndObject();
}

// Null for an absent list, else an array of its elements, walked by index
// with the length read again before each element.
template <class Context, class T>
void WriteListArray(JsonWriter& writer, const RecordList<T>* list) {
  if (list == nullptr) {
    writer.WriteNullValue();
    return;
  }
  writer.BeginArray();
  for (std::size_t i = 0; i < list->size(); ++i) {
    WriteRecordObject<Context, T>(writer, (*list)[i].get());
  }
  writer.EndArray();
}

// The writer slots of record and list mappings.
template <class Context, class R>
void WriteRecordValue(JsonWriter& writer, const MappedValue& value) {
  WriteRecordObject<Context, R>(writer, RecordAs<R>(value));
}

template <class Context, class T>
void WriteListValue(JsonWriter& writer, const MappedValue& value) {
  WriteListArray<Context, T>(writer, ListAs<T>(value));
}

}  // namespace Pellmor::TessaryCommon::generated

#endif  // MANIFEST_GENERATED_MAPPING_H_
