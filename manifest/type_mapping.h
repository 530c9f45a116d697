#ifndef MANIFEST_TYPE_MAPPING_H_
#define MANIFEST_TYPE_MAPPING_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/json_converter.h"
#include "manifest/mapped_value.h"
#include "manifest/records.h"

namespace Pellmor::TessaryCommon {

class JsonSettings;
class JsonWriter;
class SerializerContext;

enum class MappingKind {
  kValue,             // read and written whole through one converter
  kSettableRecord,    // made with its defaults, then set member by member
  kPositionalRecord,  // constructed in one step from its arguments
  kList,              // a list of records
};

// How numbers are read and written. The facility knows one rule: numbers only
// as JSON number tokens, written as such.
enum class NumberHandling { kStrict };

// One member of a record: the member table's entry. Its key follows from the
// name by the settings' naming rule; `type` is the member's own type
// (typeid(std::string) for strings, the record or RecordList type otherwise).
// The accessors take the record as an object of any type and raise
// ErrorKind::kInvalidCast when it is not a `declaring_type`.
struct MemberInfo {
  std::string name;
  TypeIdentity type = typeid(void);
  TypeIdentity declaring_type = typeid(void);
  MappedValue (*get)(const Object& record) = nullptr;
  void (*set)(Object& record, MappedValue value) = nullptr;
};

// One construction argument of a positional record: the argument table's
// entry, bound to the member of the same name.
struct ArgumentInfo {
  std::string name;
  TypeIdentity type = typeid(void);
  int position = 0;  // 0 for the first argument
  bool has_default_value = false;
  MappedValue zero_value;  // what the argument gets when its key is missing
};

using PropInitFunction = std::vector<MemberInfo> (*)(const JsonSettings& settings);
using CtorParamInitFunction = std::vector<ArgumentInfo> (*)();
using RecordCreator = std::shared_ptr<Record> (*)();
using RecordConstructor = std::shared_ptr<Record> (*)(std::vector<MappedValue>& arguments);
using ListCreator = ListValue (*)();
using ListAppender = void (*)(ListValue& list, MappedValue element);
using WriteHandler = void (*)(JsonWriter& writer, const MappedValue& value);

// How one type is read and written, bound to one settings object. Made by a
// serializer context's creation operation, held by the settings object, and
// completed on first use: the member and argument tables are built once and
// never change afterwards.
class TypeMapping {
 public:
  // A member table entry with what completion adds: the member's key, the
  // argument slot it fills (positional records) and the mapping of its type.
  class BoundMember {
   public:
    const MemberInfo& info() const { return info_; }
    const std::string& key() const { return key_; }
    int argument() const { return argument_; }
    // The mapping of the member's type, from the settings object of the
    // record's mapping; obtained on first need, then kept.
    const TypeMapping& Mapping() const;

   private:
    friend class TypeMapping;
    MemberInfo info_;
    std::string key_;
    int argument_ = -1;
    const JsonSettings* settings_ = nullptr;
    mutable std::atomic<const TypeMapping*> mapping_{nullptr};
  };

  static std::shared_ptr<TypeMapping> ForValue(TypeIdentity type, std::string name,
                                               const JsonSettings& settings,
                                               std::shared_ptr<Converter> converter);
  static std::shared_ptr<TypeMapping> ForSettableRecord(TypeIdentity type, std::string name,
                                                        const JsonSettings& settings,
                                                        RecordCreator creator,
                                                        PropInitFunction members,
                                                        WriteHandler writer);
  static std::shared_ptr<TypeMapping> ForPositionalRecord(TypeIdentity type, std::string name,
                                                          const JsonSettings& settings,
                                                          RecordConstructor constructor,
                                                          PropInitFunction members,
                                                          CtorParamInitFunction arguments,
                                                          WriteHandler writer);
  static std::shared_ptr<TypeMapping> ForList(TypeIdentity type, std::string name,
                                              const JsonSettings& settings, ListCreator creator,
                                              ListAppender appender, TypeIdentity element_type,
                                              WriteHandler writer);

  TypeMapping(const TypeMapping&) = delete;
  TypeMapping& operator=(const TypeMapping&) = delete;

  MappingKind kind() const { return kind_; }
  TypeIdentity type() const { return type_; }
  // The type's name for messages ("ZemraManifest", "list of FileEntry", ...).
  const std::string& name() const { return name_; }
  const JsonSettings& settings() const { return *settings_; }
  const SerializerContext* origin() const { return origin_; }
  // True when nothing was changed after the origin was recorded.
  bool unchanged() const { return unchanged_; }
  // The mapping's own number rule; none means the settings' rule applies.
  std::optional<NumberHandling> number_handling() const { return number_handling_; }
  // The converter of a value mapping; null otherwise.
  const std::shared_ptr<Converter>& converter() const { return converter_; }
  // The writer of a record or list mapping; null when there is none.
  WriteHandler write_handler() const { return write_handler_; }
  TypeIdentity element_type() const { return element_type_; }

  // Records the context that made the mapping, marking it unchanged.
  void SetOrigin(const SerializerContext* origin);
  void SetWriteHandler(WriteHandler handler);
  void SetNumberHandling(std::optional<NumberHandling> rule);

  // Records: the member table, completed, in declaration order.
  const std::vector<BoundMember>& Members() const;
  // Positional records: the argument table in position order.
  const std::vector<ArgumentInfo>& Arguments() const;
  // The member whose key equals `key` exactly, or null.
  const BoundMember* FindMember(std::string_view key) const;

  // Settable records: a new record with its defaults.
  std::shared_ptr<Record> CreateRecord() const { return creator_(); }
  // Positional records: one slot per argument, each holding its zero value,
  // and the record constructed from the filled slots.
  std::vector<MappedValue> ZeroArguments() const;
  std::shared_ptr<Record> Construct(std::vector<MappedValue>& slots) const {
    return constructor_(slots);
  }
  // Lists: a new empty list, appending an element, the element type's mapping.
  ListValue CreateList() const { return list_creator_(); }
  void Append(ListValue& list, MappedValue element) const {
    list_appender_(list, std::move(element));
  }
  const TypeMapping& ElementMapping() const;

  // Writes `value` as one JSON value: a value mapping through its converter,
  // a record or list mapping through its write handler when its settings
  // object lets the handler be used. Raises ErrorKind::kInvalidOperation
  // when there is no usable writer.
  void Write(JsonWriter& writer, const MappedValue& value) const;

 private:
  TypeMapping(MappingKind kind, TypeIdentity type, std::string name, const JsonSettings& settings);
  void Complete() const;

  const MappingKind kind_;
  const TypeIdentity type_;
  const std::string name_;
  const JsonSettings* const settings_;
  const SerializerContext* origin_ = nullptr;
  bool unchanged_ = false;
  std::optional<NumberHandling> number_handling_;
  WriteHandler write_handler_ = nullptr;

  std::shared_ptr<Converter> converter_;
  RecordCreator creator_ = nullptr;
  RecordConstructor constructor_ = nullptr;
  PropInitFunction prop_init_ = nullptr;
  CtorParamInitFunction ctor_param_init_ = nullptr;
  ListCreator list_creator_ = nullptr;
  ListAppender list_appender_ = nullptr;
  TypeIdentity element_type_ = typeid(void);

  // Built by Complete(), once.
  mutable std::once_flag completed_;
  mutable std::vector<BoundMember> members_;
  mutable std::vector<ArgumentInfo> arguments_;
  mutable std::atomic<const TypeMapping*> element_mapping_{nullptr};
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_TYPE_MAPPING_H_
