#ifndef MANIFEST_SERIALIZER_CONTEXT_H_
#define MANIFEST_SERIALIZER_CONTEXT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "manifest/generated_mapping.h"
#include "manifest/json_converter.h"
#include "manifest/json_settings.h"
#include "manifest/json_writer.h"
#include "manifest/record_table.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// What every document's serializer context does: it holds its own settings
// object (locked, naming the context as its source of mappings), lets a
// registered converter replace a generated mapping, and tells whether a
// settings object suits the write handlers it made.
class SerializerContext : public Object, public MappingSource, public WriteHandlerSettingsCheck {
 public:
  SerializerContext(const SerializerContext&) = delete;
  SerializerContext& operator=(const SerializerContext&) = delete;

  // The context's own settings object.
  const JsonSettings& settings() const { return *settings_; }

  // The settings that the context's write handlers were made for.
  virtual const JsonSettings& GetGeneratedSettings() const = 0;
  // The mapping of `type` from the context's own settings object, or null.
  virtual TypeMapping* MappingFor(TypeIdentity type) const;

  // Whether `settings` still matches GetGeneratedSettings() in what the write
  // handlers rely on: the same naming policy object and no converters.
  bool SuitsWriteHandlers(const JsonSettings& settings) const override;

  // A value mapping of `type` around the first converter registered in
  // `settings` that can convert it; false when there is none.
  bool TryGetConverterTypeInfo(TypeIdentity type, const JsonSettings& settings,
                               std::shared_ptr<TypeMapping>& mapping) const;
  // The first converter of `settings`' list, by index, whose CanConvert
  // answers yes for `type`, materialized; empty entries are skipped.
  static std::shared_ptr<Converter> FindRegisteredConverter(TypeIdentity type,
                                                            const JsonSettings& settings);
  // A factory's converter for `type`; any other converter as it is. A factory
  // that answers null or another factory raises ErrorKind::kInvalidOperation.
  static std::shared_ptr<Converter> MaterializeConverter(TypeIdentity type,
                                                         std::shared_ptr<Converter> converter,
                                                         const JsonSettings& settings);

 protected:
  // Takes `settings`, which must not be locked, names this context as its
  // source of mappings and locks it.
  explicit SerializerContext(std::unique_ptr<JsonSettings> settings);
  ~SerializerContext() override = default;

  // The facility's defaults with camel-case keys.
  static std::unique_ptr<JsonSettings> MakeGeneratedSettings();

  // The common form of a creation operation: a registered converter's value
  // mapping if there is one, else the generated mapping; either way with
  // this context recorded as its origin.
  template <class Generate>
  std::shared_ptr<TypeMapping> CreateMapping(TypeIdentity type, const JsonSettings& settings,
                                             Generate generate) const {
    std::shared_ptr<TypeMapping> mapping;
    if (!TryGetConverterTypeInfo(type, settings, mapping)) mapping = generate();
    mapping->SetOrigin(this);
    return mapping;
  }

  // The root getters' common form: the mapping in `slot`, or the one the
  // settings object gives for `type`, which is then kept in the slot.
  TypeMapping& RootMapping(std::atomic<TypeMapping*>& slot, TypeIdentity type) const;

 private:
  std::unique_ptr<JsonSettings> settings_;
};

template <class T>
struct IsListType : std::false_type {};
template <class T>
struct IsListType<RecordList<T>> : std::true_type {
  using Element = T;
};

// A document's serializer context, `Self`, that knows `Types`: the value
// types (bool, std::int32_t, std::string), records and lists of records that
// the document reaches, in the order ResolveMapping compares them. The
// records' member keys, in that order and each record's in declaration
// order, are its EncodedKeys. Everything else follows from the records'
// member tables.
template <class Self, class... Types>
class DocumentContext : public SerializerContext {
 public:
  // The one instance; its settings object is a locked copy of
  // GeneratedSettings() naming the instance as its source of mappings.
  static Self& DefaultInstance() { return *Statics().default_instance; }
  // The facility's defaults with camel-case keys; never locked or changed.
  static const JsonSettings& GeneratedSettings() { return *Statics().generated_settings; }
  // The member keys, escaped and encoded once.
  static const std::vector<EncodedKey>& EncodedKeys() { return Statics().encoded_keys; }

  const JsonSettings& GetGeneratedSettings() const override { return generated_settings_; }

  // The mapping of the first known type equal to `type`, made for
  // `settings` by its creation operation; null for any other type.
  std::shared_ptr<TypeMapping> ResolveMapping(TypeIdentity type,
                                              const JsonSettings& settings) override {
    std::shared_ptr<TypeMapping> made;
    (void)((type == typeid(Types) && (made = Create<Types>(settings), true)) || ...);
    return made;
  }

  // The creation operation of a known type T.
  template <class T>
  std::shared_ptr<TypeMapping> Create(const JsonSettings& settings) const {
    static_assert((std::is_same_v<T, Types> || ...), "not a type of this document");
    return CreateMapping(typeid(T), settings, [&settings] { return Generate<T>(settings); });
  }

  // The member table and argument table of a record R.
  template <class R>
  static std::vector<MemberInfo> PropInit(const JsonSettings&) {
    return generated::MemberInfos<R>();
  }
  template <class R>
  static std::vector<ArgumentInfo> CtorParamInit() {
    return generated::ArgumentInfos<R>();
  }

  // The write operations: exactly one JSON value, null when there is no
  // record or list, every member under its key from EncodedKeys().
  template <class R>
  static void SerializeHandler(JsonWriter& writer, const R* value) {
    generated::WriteRecordObject<Self, R>(writer, value);
  }
  template <class T>
  static void SerializeHandler(JsonWriter& writer, const RecordList<T>* value) {
    generated::WriteListArray<Self, T>(writer, value);
  }

  // Where R's first key stands in EncodedKeys().
  template <class R>
  static constexpr std::size_t KeyOffset() {
    static_assert((std::is_same_v<R, Types> || ...), "not a record of this document");
    std::size_t offset = 0;
    bool reached = false;
    ((reached = reached || std::is_same_v<R, Types>, offset += reached ? 0 : KeyCount<Types>()),
     ...);
    return offset;
  }

 protected:
  DocumentContext(std::unique_ptr<JsonSettings> settings, const JsonSettings& generated)
      : SerializerContext(std::move(settings)), generated_settings_(generated) {}

  // The mapping of the document's root type, kept after the first request.
  template <class Root>
  TypeMapping& RootMappingOf() {
    return RootMapping(root_mapping_, typeid(Root));
  }

 private:
  // The class state, made once by InitializeContextStatics and never changed
  // afterwards.
  struct ContextStatics {
    std::unique_ptr<JsonSettings> generated_settings;
    std::unique_ptr<Self> default_instance;
    std::vector<EncodedKey> encoded_keys;
  };

  template <class T>
  static constexpr std::size_t KeyCount() {
    if constexpr (std::is_base_of_v<Record, T>) {
      return kMemberCount<T>;
    } else {
      return 0;
    }
  }

  // A function-local static: other threads wait until it has been made.
  static const ContextStatics& Statics() {
    static const ContextStatics statics = InitializeContextStatics();
    return statics;
  }

  // The generated settings; a copy of them, which the new instance binds to
  // itself and locks; then the keys, escaped and encoded one after the other.
  static ContextStatics InitializeContextStatics() {
    ContextStatics statics;
    statics.generated_settings = MakeGeneratedSettings();
    auto copy = std::make_unique<JsonSettings>(*statics.generated_settings);
    statics.default_instance.reset(new Self(std::move(copy), *statics.generated_settings));
    const auto encode = [&statics]<class T>() {
      if constexpr (std::is_base_of_v<Record, T>) {
        ForEachMember<T>([&statics](const auto& entry) {
          statics.encoded_keys.push_back(EncodedKey::Encode(CamelCase(entry.name)));
        });
      }
    };
    (encode.template operator()<Types>(), ...);
    return statics;
  }

  // The generated mapping of T: a value mapping around the facility's own
  // converter, or a record or list mapping made from the member tables.
  template <class T>
  static std::shared_ptr<TypeMapping> Generate(const JsonSettings& settings) {
    if constexpr (std::is_same_v<T, bool>) {
      return TypeMapping::ForValue(typeid(T), "boolean", settings, BooleanConverter(), true);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      return TypeMapping::ForValue(typeid(T), "32-bit integer", settings, Int32Converter(), true);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return TypeMapping::ForValue(typeid(T), "string", settings, StringConverter(), true);
    } else if constexpr (IsListType<T>::value) {
      using Element = typename IsListType<T>::Element;
      ListOperations operations;
      operations.create = &generated::CreateList<Element>;
      operations.append = &generated::AppendElement<Element>;
      operations.element_type = typeid(Element);
      return TypeMapping::ForList(typeid(T), std::string("list of ") + Element::kTypeName, settings,
                                  operations, &generated::WriteListValue<Self, Element>);
    } else {
      return TypeMapping::ForRecord(generated::IsSettable<T>() ? MappingKind::kSettableRecord
                                                               : MappingKind::kPositionalRecord,
                                    typeid(T), T::kTypeName, settings,
                                    generated::RecordOperationsOf<T>(),
                                    &generated::WriteRecordValue<Self, T>);
    }
  }

  std::atomic<TypeMapping*> root_mapping_{nullptr};
  const JsonSettings& generated_settings_;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_SERIALIZER_CONTEXT_H_
