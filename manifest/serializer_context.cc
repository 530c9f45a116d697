/*
 * Implements the shared part of a serializer context. The constructor takes an unlocked settings
 * object, makes the context its source of mappings and locks it, and later mapping lookups go
 * through that object. A creation operation first asks TryGetConverterTypeInfo, which walks the
 * settings' converters in index order and turns a factory into the converter it makes. RootMapping
 * keeps a root type's mapping in a slot the caller owns.
 */
#include "manifest/serializer_context.h"

#include <string>
#include <utility>

#include "errors/error.h"
#include "manifest/json_converter.h"

namespace Pellmor::TessaryCommon {

SerializerContext::SerializerContext(std::unique_ptr<JsonSettings> settings)
    : settings_(std::move(settings)) {
  // The check comes before SetSource, so a locked object is never rebound. settings_ already owns
  // the object, so it is destroyed when the exception leaves the constructor.
  if (settings_->locked()) {
    throw errors::Error(errors::ErrorKind::kInvalidOperation,
                        "This settings object is locked and can no longer be changed.");
  }
  // The source is set before Lock, because a locked object counts as unchangeable.
  settings_->SetSource(this);
  settings_->Lock();
}

std::unique_ptr<JsonSettings> SerializerContext::MakeGeneratedSettings() {
  auto settings = std::make_unique<JsonSettings>();
  settings->SetNamingPolicy(CamelCaseNaming());
  return settings;
}

TypeMapping* SerializerContext::MappingFor(TypeIdentity type) const {
  return settings_->FindMapping(type);
}

bool SerializerContext::SuitsWriteHandlers(const JsonSettings& settings) const {
  const JsonSettings& generated = GetGeneratedSettings();
  // Any registered converter disqualifies the settings, whichever types it converts.
  return settings.naming_policy() == generated.naming_policy() && settings.converter_count() == 0;
}

bool SerializerContext::TryGetConverterTypeInfo(TypeIdentity type, const JsonSettings& settings,
                                                std::shared_ptr<TypeMapping>& mapping) const {
  std::shared_ptr<Converter> converter = FindRegisteredConverter(type, settings);
  if (converter == nullptr) {
    mapping = nullptr;
    return false;
  }
  // false marks the mapping as not generated, and the type's own name serves as its name in
  // messages.
  mapping = TypeMapping::ForValue(type, type.name(), settings, std::move(converter), false);
  return true;
}

std::shared_ptr<Converter> SerializerContext::FindRegisteredConverter(
    TypeIdentity type, const JsonSettings& settings) {
  // The count is read anew on every step.
  for (std::size_t i = 0; i < settings.converter_count(); ++i) {
    std::shared_ptr<Converter> converter = settings.converter(i);
    // Null entries are skipped and the first match wins, so earlier registrations take precedence
    // over later ones.
    if (converter != nullptr && converter->CanConvert(type)) {
      return MaterializeConverter(type, std::move(converter), settings);
    }
  }
  return nullptr;
}

std::shared_ptr<Converter> SerializerContext::MaterializeConverter(
    TypeIdentity type, std::shared_ptr<Converter> converter, const JsonSettings& settings) {
  const auto* factory = dynamic_cast<const ConverterFactory*>(converter.get());
  if (factory == nullptr) return converter;
  std::shared_ptr<Converter> made = factory->CreateConverter(type, settings);
  // Only one level is materialized: a factory that makes another factory is refused, not unwound.
  if (made == nullptr || dynamic_cast<const ConverterFactory*>(made.get()) != nullptr) {
    throw errors::Error(errors::ErrorKind::kInvalidOperation,
                        "The converter '" + factory->TypeName() +
                            "' cannot return null or a converter factory instance.");
  }
  return made;
}

TypeMapping& SerializerContext::RootMapping(std::atomic<TypeMapping*>& slot,
                                            TypeIdentity type) const {
  TypeMapping* mapping = slot.load(std::memory_order_acquire);
  if (mapping != nullptr) return *mapping;
  mapping = &settings_->Mapping(type);
  if (mapping->type() != type) {
    ThrowInvalidCast(mapping->type().name(), type.name());
  }
  // Two threads may both miss and both store. The release store pairs with the acquire load above,
  // so a thread that sees the pointer also sees a mapping whose type was already checked.
  slot.store(mapping, std::memory_order_release);
  return *mapping;
}

}  // namespace Pellmor::TessaryCommon
