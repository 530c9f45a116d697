#ifndef MANIFEST_RECORD_TABLE_H_
#define MANIFEST_RECORD_TABLE_H_

// The base of every record and the member table from which a record's value
// semantics (equality, hash value, text form, member listing) are derived.
//
// A record declares its members once, in declaration order, as the table its
// static Members() returns: one Member per member, holding the member's name
// and its read accessor, and for a settable record its write accessor. The
// member's kind follows from what the read accessor returns:
//   std::int32_t                       a 32-bit signed integer
//   bool                               a boolean
//   OptionalString                     a string, which may be absent
//   std::shared_ptr<R>                 a record of type R, which may be absent
//   std::shared_ptr<RecordList<R>>     a list of R, which may be absent
// Its JSON key is the name with a lower-case first letter; its text literal
// is the name followed by " = ". A positional record's constructor takes the
// members in table order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Pellmor::TessaryCommon {

using OptionalString = std::optional<std::string>;

// The run-time identity of a type (records, lists and value types alike).
using TypeIdentity = std::type_index;

// A list of records: identity is the list object, elements may be null.
template <class T>
using RecordList = std::vector<std::shared_ptr<T>>;

// The root of every object of the system: text form, equality with any
// object, hash value.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string ToText() const;
  virtual bool EqualsAny(const Object* other) const;
  virtual std::int32_t GetHashValue() const;
};

// The base shared by the seven records, adding three operations after the
// three of every object. Equality and hash value work member by member in
// declaration order; lists compare by identity.
class Record : public Object {
 public:
  std::string ToText() const override;
  bool EqualsAny(const Object* other) const override;
  std::int32_t GetHashValue() const override = 0;
  virtual TypeIdentity GetTypeIdentity() const = 0;
  // Appends every member's text literal and value; true when it appended.
  virtual bool AppendMembers(std::string& buffer) const = 0;
  virtual bool EqualsSameType(const Record* other) const = 0;
  // The type's simple name ("ZemraManifest", "FileEntry", ...).
  virtual const char* TypeName() const = 0;
};

// Comparison of two references to records of one type: equal when both are
// null or the same object, unequal when exactly one is null, otherwise the
// first one's EqualsSameType.
bool RecordsEqual(const Record* a, const Record* b);

// The hash seed of a type: one value per type, chosen anew in each process.
std::int32_t TypeHashSeed(TypeIdentity type);

// One entry of a member table. `Set` is std::nullptr_t for a member of a
// positional record, which has no write accessor.
template <class Get, class Set = std::nullptr_t>
struct Member {
  const char* name;
  Get get;
  Set set = nullptr;
};
template <class Get>
Member(const char*, Get) -> Member<Get>;
template <class Get, class Set>
Member(const char*, Get, Set) -> Member<Get, Set>;

template <class R>
using MemberTable = decltype(R::Members());

template <class R>
inline constexpr std::size_t kMemberCount = std::tuple_size_v<MemberTable<R>>;

// The type a member holds, from the record and the entry's read accessor.
template <class R, class Entry>
using MemberValue =
    std::remove_cvref_t<decltype((std::declval<const R&>().*std::declval<Entry>().get)())>;

template <class R, std::size_t I>
using MemberValueAt = MemberValue<R, std::tuple_element_t<I, MemberTable<R>>>;

template <class T>
struct IsRecordList : std::false_type {};
template <class T>
struct IsRecordList<std::shared_ptr<RecordList<T>>> : std::true_type {
  using Element = T;
};

template <class T>
struct IsRecordPointer : std::false_type {};
template <class T>
struct IsRecordPointer<std::shared_ptr<T>> : std::is_base_of<Record, T> {};

// Calls `visit(entry)` for each entry of R's table, in declaration order.
template <class R, class Visit>
constexpr void ForEachMember(Visit&& visit) {
  std::apply([&](const auto&... entries) { (visit(entries), ...); }, R::Members());
}

// The pieces of the derived value semantics that are the same for all
// records.
namespace record_values {

std::int32_t HashText(const OptionalString& text);
std::int32_t HashIdentity(const void* object);

// Raises ErrorKind::kInsufficientStack when text forms are nested too deeply.
class TextNestingGuard {
 public:
  TextNestingGuard();
  ~TextNestingGuard();
  TextNestingGuard(const TextNestingGuard&) = delete;
  TextNestingGuard& operator=(const TextNestingGuard&) = delete;
};

void AppendInt(std::string& buffer, std::int32_t value);

inline std::int32_t MemberHash(std::int32_t value) { return value; }
inline std::int32_t MemberHash(bool value) { return value ? 1 : 0; }
inline std::int32_t MemberHash(const OptionalString& value) { return HashText(value); }
template <class T>
std::int32_t MemberHash(const std::shared_ptr<T>& value) {
  if constexpr (IsRecordList<std::shared_ptr<T>>::value) {
    return HashIdentity(value.get());
  } else {
    return value == nullptr ? 0 : value->GetHashValue();
  }
}

template <class T>
bool MemberEqual(const T& a, const T& b) {
  if constexpr (IsRecordPointer<T>::value) {
    return RecordsEqual(a.get(), b.get());
  } else {
    return a == b;  // lists by identity, strings exactly, absent ones alike
  }
}

inline void AppendValue(std::string& buffer, std::int32_t value) { AppendInt(buffer, value); }
inline void AppendValue(std::string& buffer, bool value) { buffer += value ? "True" : "False"; }
inline void AppendValue(std::string& buffer, const OptionalString& value) {
  if (value) buffer += *value;
}
// A record by its own text form; a list by a text naming its type, never by
// its elements.
template <class T>
void AppendValue(std::string& buffer, const std::shared_ptr<T>& value) {
  if (value == nullptr) return;
  if constexpr (IsRecordList<std::shared_ptr<T>>::value) {
    buffer += "List<";
    buffer += IsRecordList<std::shared_ptr<T>>::Element::kTypeName;
    buffer += '>';
  } else {
    buffer += value->ToText();
  }
}

}  // namespace record_values

// The record operations of R, derived from R's member table and R::kTypeName.
template <class R>
class TableRecord : public Record {
 public:
  std::int32_t GetHashValue() const override {
    // h = seed; h = h * M + hash(member) for each member, wrapping at 32 bits.
    constexpr std::uint32_t kMultiplier = 0xA5555529u;  // -1521134295
    auto h = static_cast<std::uint32_t>(TypeHashSeed(typeid(R)));
    ForEachMember<R>([&](const auto& entry) {
      h = h * kMultiplier +
          static_cast<std::uint32_t>(record_values::MemberHash((Self().*entry.get)()));
    });
    return static_cast<std::int32_t>(h);
  }

  TypeIdentity GetTypeIdentity() const override { return typeid(R); }

  const char* TypeName() const override { return R::kTypeName; }

  bool AppendMembers(std::string& buffer) const override {
    record_values::TextNestingGuard guard;
    const char* separator = "";
    ForEachMember<R>([&](const auto& entry) {
      buffer += separator;
      buffer += entry.name;
      buffer += " = ";
      record_values::AppendValue(buffer, (Self().*entry.get)());
      separator = ", ";
    });
    return true;
  }

  bool EqualsSameType(const Record* other) const override {
    if (other == this) return true;
    if (other == nullptr || other->GetTypeIdentity() != GetTypeIdentity()) return false;
    const auto* same = dynamic_cast<const R*>(other);
    if (same == nullptr) return false;
    return std::apply(
        [&](const auto&... entries) {
          return (record_values::MemberEqual((Self().*entries.get)(), (same->*entries.get)()) &&
                  ...);
        },
        R::Members());
  }

 private:
  const R& Self() const { return static_cast<const R&>(*this); }
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_RECORD_TABLE_H_
