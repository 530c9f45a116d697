#ifndef MANIFEST_TYPE_MAPPING_H_
#define MANIFEST_TYPE_MAPPING_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/mapped_value.h"
#include "manifest/record_table.h"

namespace Pellmor::TessaryCommon {

class Converter;
class DocumentReader;
class JsonSettings;
class JsonWriter;
class SerializerContext;
class TypeMapping;

// What a mapping asks of the settings object it is bound to (JsonSettings,
// which holds the mappings): the mappings of other types, the keys of
// members, whether write handlers may be used, the nesting limit.
class MappingScope {
 public:
  virtual ~MappingScope() = default;
  // The mapping of `type` under these settings; raises
  // ErrorKind::kInvalidOperation when there is none.
  virtual TypeMapping& Mapping(TypeIdentity type) const = 0;
  // The key of the member called `member_name`.
  virtual std::string KeyOf(std::string_view member_name) const = 0;
  // Whether record and list mappings may use their write handlers.
  virtual bool WriteHandlersUsable() const = 0;
  // The most objects and arrays open at once, when reading and writing.
  virtual int max_depth() const = 0;
};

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

using PropInitFunction = std::vector<MemberInfo> (*)(const MappingScope& settings);
using CtorParamInitFunction = std::vector<ArgumentInfo> (*)();
using WriteHandler = void (*)(JsonWriter& writer, const MappedValue& value);

// What a record mapping is made of. `create` serves settable records,
// `construct` and `arguments` positional ones. `read_object` reads the
// members of an object whose '{' the reader has consumed, through its '}'.
struct RecordOperations {
  std::shared_ptr<Record> (*create)() = nullptr;
  std::shared_ptr<Record> (*construct)(std::vector<MappedValue>& arguments) = nullptr;
  PropInitFunction members = nullptr;
  CtorParamInitFunction arguments = nullptr;
  std::shared_ptr<Record> (*read_object)(DocumentReader& reader,
                                         const TypeMapping& mapping) = nullptr;
};

// What a list mapping is made of.
struct ListOperations {
  ListValue (*create)() = nullptr;
  void (*append)(ListValue& list, MappedValue element) = nullptr;
  TypeIdentity element_type = typeid(void);
};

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
    const MappingScope* settings_ = nullptr;
    mutable std::atomic<const TypeMapping*> mapping_{nullptr};
  };

  // A value mapping around `converter`; `generated` when the converter is the
  // facility's own for the type, not one registered in the settings.
  static std::shared_ptr<TypeMapping> ForValue(TypeIdentity type, std::string name,
                                               const MappingScope& settings,
                                               std::shared_ptr<Converter> converter,
                                               bool generated);
  static std::shared_ptr<TypeMapping> ForRecord(MappingKind kind, TypeIdentity type,
                                                std::string name, const MappingScope& settings,
                                                const RecordOperations& operations,
                                                WriteHandler writer);
  static std::shared_ptr<TypeMapping> ForList(TypeIdentity type, std::string name,
                                              const MappingScope& settings,
                                              const ListOperations& operations,
                                              WriteHandler writer);

  TypeMapping(const TypeMapping&) = delete;
  TypeMapping& operator=(const TypeMapping&) = delete;

  MappingKind kind() const { return kind_; }
  TypeIdentity type() const { return type_; }
  // The type's name for messages ("ZemraManifest", "list of FileEntry", ...).
  const std::string& name() const { return name_; }
  // The settings object the mapping is bound to.
  const MappingScope& settings() const { return *settings_; }
  const SerializerContext* origin() const { return origin_; }
  // True when nothing was changed after the origin was recorded.
  bool unchanged() const { return unchanged_; }
  // Made from a record's member table or around the facility's own
  // converter, rather than around a converter registered in the settings.
  bool generated() const { return generated_; }
  // The mapping's own number rule; none means the settings' rule applies.
  std::optional<NumberHandling> number_handling() const { return number_handling_; }
  // The converter of a value mapping; null otherwise.
  const std::shared_ptr<Converter>& converter() const { return converter_; }
  // The writer of a record or list mapping; null when there is none.
  WriteHandler write_handler() const { return write_handler_; }
  TypeIdentity element_type() const { return list_.element_type; }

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
  std::shared_ptr<Record> CreateRecord() const { return record_.create(); }
  // Positional records: one slot per argument, each holding its zero value,
  // and the record constructed from the filled slots.
  std::vector<MappedValue> ZeroArguments() const;
  std::shared_ptr<Record> Construct(std::vector<MappedValue>& slots) const {
    return record_.construct(slots);
  }
  // Records: reads the members of an object whose '{' `reader` has consumed.
  std::shared_ptr<Record> ReadObject(DocumentReader& reader) const {
    return record_.read_object(reader, *this);
  }
  // Lists: a new empty list, appending an element, the element type's mapping.
  ListValue CreateList() const { return list_.create(); }
  void Append(ListValue& list, MappedValue element) const {
    list_.append(list, std::move(element));
  }
  const TypeMapping& ElementMapping() const;

  // Writes `value` as one JSON value: a value mapping through its converter,
  // a record or list mapping through its write handler when its settings
  // object lets the handler be used. Raises ErrorKind::kInvalidOperation
  // when there is no usable writer.
  void Write(JsonWriter& writer, const MappedValue& value) const;

 private:
  TypeMapping(MappingKind kind, TypeIdentity type, std::string name, const MappingScope& settings);
  void Complete() const;

  const MappingKind kind_;
  const TypeIdentity type_;
  const std::string name_;
  const MappingScope* const settings_;
  const SerializerContext* origin_ = nullptr;
  bool unchanged_ = false;
  bool generated_ = false;
  std::optional<NumberHandling> number_handling_;
  WriteHandler write_handler_ = nullptr;

  std::shared_ptr<Converter> converter_;
  RecordOperations record_;
  ListOperations list_;

  // Built by Complete(), once.
  mutable std::once_flag completed_;
  mutable std::vector<BoundMember> members_;
  mutable std::vector<ArgumentInfo> arguments_;
  mutable std::atomic<const TypeMapping*> element_mapping_{nullptr};
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_TYPE_MAPPING_H_
