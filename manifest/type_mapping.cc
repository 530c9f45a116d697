/*
 * Builds and serves the mapping that tells how one type is read and written. The three factory
 * functions set the kind-specific parts (a converter, record operations or list operations) and
 * the generated flag. SetOrigin then marks the mapping unchanged, and the setters called after it
 * clear that mark. Member and argument tables are built lazily by Complete under a once_flag, so
 * the table readers may be called from several threads. Member and element mappings are fetched
 * from the settings object on first need and kept in atomics.
 */
#include "manifest/type_mapping.h"

#include <algorithm>
#include <string>
#include <utility>

#include "errors/error.h"
#include "manifest/json_converter.h"

namespace Pellmor::TessaryCommon {

// Only a pointer to the settings is kept, so the settings object must outlive the mapping.
TypeMapping::TypeMapping(MappingKind kind, TypeIdentity type, std::string name,
                         const MappingScope& settings)
    : kind_(kind), type_(type), name_(std::move(name)), settings_(&settings) {}

std::shared_ptr<TypeMapping> TypeMapping::ForValue(TypeIdentity type, std::string name,
                                                   const MappingScope& settings,
                                                   std::shared_ptr<Converter> converter,
                                                   bool generated) {
  // The constructor is private, so make_shared cannot reach it, and the shared_ptr is built from
  // new instead.
  std::shared_ptr<TypeMapping> mapping(
      new TypeMapping(MappingKind::kValue, type, std::move(name), settings));
  mapping->converter_ = std::move(converter);
  mapping->generated_ = generated;
  return mapping;
}

std::shared_ptr<TypeMapping> TypeMapping::ForRecord(MappingKind kind, TypeIdentity type,
                                                    std::string name, const MappingScope& settings,
                                                    const RecordOperations& operations,
                                                    WriteHandler writer) {
  std::shared_ptr<TypeMapping> mapping(new TypeMapping(kind, type, std::move(name), settings));
  mapping->record_ = operations;
  mapping->write_handler_ = writer;
  // Record and list mappings are always marked generated; only ForValue takes the flag from its
  // caller.
  mapping->generated_ = true;
  return mapping;
}

std::shared_ptr<TypeMapping> TypeMapping::ForList(TypeIdentity type, std::string name,
                                                  const MappingScope& settings,
                                                  const ListOperations& operations,
                                                  WriteHandler writer) {
  std::shared_ptr<TypeMapping> mapping(
      new TypeMapping(MappingKind::kList, type, std::move(name), settings));
  mapping->list_ = operations;
  mapping->write_handler_ = writer;
  mapping->generated_ = true;
  return mapping;
}

// SetOrigin resets unchanged to true even after a setter, so the origin must be recorded before
// any later adjustment; CreateMapping does it right after making the mapping.
void TypeMapping::SetOrigin(const SerializerContext* origin) {
  origin_ = origin;
  unchanged_ = true;
}

void TypeMapping::SetWriteHandler(WriteHandler handler) {
  write_handler_ = handler;
  unchanged_ = false;
}

void TypeMapping::SetNumberHandling(std::optional<NumberHandling> rule) {
  number_handling_ = rule;
  unchanged_ = false;
}

const TypeMapping& TypeMapping::BoundMember::Mapping() const {
  const TypeMapping* mapping = mapping_.load(std::memory_order_acquire);
  if (mapping == nullptr) {
    // The settings object hands out one mapping per type, so a race here
    // stores the same pointer twice.
    mapping = &settings_->Mapping(info_.type);
    mapping_.store(mapping, std::memory_order_release);
  }
  return *mapping;
}

const TypeMapping& TypeMapping::ElementMapping() const {
  const TypeMapping* mapping = element_mapping_.load(std::memory_order_acquire);
  if (mapping == nullptr) {
    // This has the same race as BoundMember::Mapping: concurrent first calls each fetch and store
    // the one mapping the settings hold for the element type.
    mapping = &settings_->Mapping(list_.element_type);
    element_mapping_.store(mapping, std::memory_order_release);
  }
  return *mapping;
}

void TypeMapping::Complete() const {
  // call_once runs the builder once even with concurrent callers. If the builder throws, as for a
  // positional record with an unmatched member, the flag stays unset, so every later call tries
  // again and throws again.
  std::call_once(completed_, [this] {
    // Value and list mappings have no member or argument functions, so they complete to empty
    // tables.
    std::vector<MemberInfo> members =
        record_.members ? record_.members(*settings_) : std::vector<MemberInfo>();
    std::vector<ArgumentInfo> arguments =
        record_.arguments ? record_.arguments() : std::vector<ArgumentInfo>();
    // Sorting puts the arguments in position order, so an index here is a slot index in
    // ZeroArguments and Construct. For example, entries with positions 1 and 0 come out as 0 and
    // 1, and the member named like position 1 gets argument_ 1.
    std::sort(arguments.begin(), arguments.end(),
              [](const ArgumentInfo& a, const ArgumentInfo& b) { return a.position < b.position; });

    // The table is built in a local vector and moved in at the end, so a throw midway leaves
    // members_ empty.
    std::vector<BoundMember> bound(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      bound[i].key_ = settings_->KeyOf(members[i].name);
      bound[i].settings_ = settings_;
      for (std::size_t a = 0; a < arguments.size(); ++a) {
        // There is no break, so with duplicate argument names the last match wins. A member with
        // no argument keeps -1.
        if (arguments[a].name == members[i].name) bound[i].argument_ = static_cast<int>(a);
      }
      // Reading never calls a positional record's write accessors: every
      // member must be filled through an argument.
      if (kind_ == MappingKind::kPositionalRecord && bound[i].argument_ < 0) {
        throw errors::Error(errors::ErrorKind::kInvalidOperation,
                            "The member '" + members[i].name + "' of '" + name_ +
                                "' has no construction argument.");
      }
      // The member is moved only after its name has served for the key, the argument match and the
      // error text.
      bound[i].info_ = std::move(members[i]);
    }
    members_ = std::move(bound);
    arguments_ = std::move(arguments);
  });
}

const std::vector<TypeMapping::BoundMember>& TypeMapping::Members() const {
  Complete();
  return members_;
}

const std::vector<ArgumentInfo>& TypeMapping::Arguments() const {
  Complete();
  return arguments_;
}

const TypeMapping::BoundMember* TypeMapping::FindMember(std::string_view key) const {
  for (const BoundMember& member : Members()) {
    // This is an exact, case-sensitive byte comparison, and the size check first skips keys of
    // another length. The search is linear in the member count.
    if (member.key_.size() == key.size() && member.key_ == key) return &member;
  }
  return nullptr;
}

std::vector<MappedValue> TypeMapping::ZeroArguments() const {
  std::vector<MappedValue> slots;
  // Calling Arguments() here also completes the mapping, which the loop's direct read of
  // arguments_ relies on.
  slots.reserve(Arguments().size());
  for (const ArgumentInfo& argument : arguments_) slots.push_back(argument.zero_value);
  return slots;
}

void TypeMapping::Write(JsonWriter& writer, const MappedValue& value) const {
  // Value mappings bypass both the write handler and the settings' check; record and list mappings
  // need both.
  if (kind_ == MappingKind::kValue) {
    converter_->Write(writer, value);
    return;
  }
  // A handler that is set but refused by the settings raises the same error as a missing one.
  if (write_handler_ == nullptr || !settings_->WriteHandlersUsable()) {
    throw errors::Error(errors::ErrorKind::kInvalidOperation,
                        "The mapping of '" + name_ + "' has no writer usable with its settings.");
  }
  write_handler_(writer, value);
}

}  // namespace Pellmor::TessaryCommon
