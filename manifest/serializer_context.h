#ifndef MANIFEST_SERIALIZER_CONTEXT_H_
#define MANIFEST_SERIALIZER_CONTEXT_H_

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "manifest/json_converter.h"
#include "manifest/json_settings.h"
#include "manifest/json_writer.h"
#include "manifest/records.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// What a document's serializer context has in common: it holds its own
// settings object (locked, naming the context as its source of mappings),
// answers for the types it knows, lets a registered converter replace a
// generated mapping, and tells whether a settings object suits the write
// handlers it made.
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
  // The class state of a context class, made once by its
  // InitializeContextStatics and never changed afterwards.
  template <class Context>
  struct ContextStatics {
    std::unique_ptr<JsonSettings> generated_settings;
    std::unique_ptr<Context> default_instance;
    std::vector<EncodedKey> encoded_keys;
  };

  // Takes `settings`, which must not be locked, names this context as its
  // source of mappings and locks it.
  explicit SerializerContext(std::unique_ptr<JsonSettings> settings);
  ~SerializerContext() override = default;

  // The steps of InitializeContextStatics: the generated settings (the
  // facility's defaults with camel-case keys); a copy of them, which the new
  // instance binds to itself and locks; then the keys, escaped and encoded
  // one after the other. `Context` is constructed from its settings object
  // and the generated settings.
  template <class Context>
  static ContextStatics<Context> MakeContextStatics(std::initializer_list<const char*> keys) {
    ContextStatics<Context> statics;
    statics.generated_settings = MakeGeneratedSettings();
    auto copy = std::make_unique<JsonSettings>(*statics.generated_settings);
    statics.default_instance.reset(new Context(std::move(copy), *statics.generated_settings));
    statics.encoded_keys = EncodeKeys(keys);
    return statics;
  }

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

  // A value mapping around one of the facility's converters.
  std::shared_ptr<TypeMapping> CreateValueMapping(
      TypeIdentity type, const char* name, const JsonSettings& settings,
      const std::shared_ptr<Converter>& converter) const;

  // The root getters' common form: the mapping in `slot`, or the one the
  // settings object gives for `type`, which is then kept in the slot.
  TypeMapping& RootMapping(std::atomic<TypeMapping*>& slot, TypeIdentity type) const;

 private:
  static std::unique_ptr<JsonSettings> MakeGeneratedSettings();
  static std::vector<EncodedKey> EncodeKeys(std::initializer_list<const char*> keys);

  std::unique_ptr<JsonSettings> settings_;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_SERIALIZER_CONTEXT_H_
