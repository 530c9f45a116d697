/*
 * Holds the JSON settings: each setter first checks that the object is not locked, Lock needs a
 * source of mappings, and mappings are made lazily after locking and cached under a recursive
 * mutex. The calls must come in order: configure, SetSource, Lock, and only then FindMapping or
 * Mapping.
 */
#include "manifest/json_settings.h"

#include <string>
#include <utility>

#include "errors/error.h"
#include "manifest/json_converter.h"

namespace Pellmor::TessaryCommon {
namespace {

class CamelCaseNamingPolicy final : public NamingPolicy {
 public:
  std::string ConvertName(std::string_view name) const override { return CamelCase(name); }
};

[[noreturn]] void ThrowInvalidOperation(const std::string& message) {
  throw errors::Error(errors::ErrorKind::kInvalidOperation, message);
}

}  // namespace

// Only an ASCII capital in the first byte is lowered, so "URL" gives "uRL", a name starting with a
// non-ASCII byte is unchanged, and an empty name stays empty.
std::string CamelCase(std::string_view name) {
  std::string key(name);
  if (!key.empty() && key[0] >= 'A' && key[0] <= 'Z')
    key[0] = static_cast<char>(key[0] - 'A' + 'a');
  return key;
}

const std::shared_ptr<const NamingPolicy>& CamelCaseNaming() {
  // A function-local static is built once, even under concurrent first calls, so every caller gets
  // the same policy object.
  static const std::shared_ptr<const NamingPolicy> policy =
      std::make_shared<CamelCaseNamingPolicy>();
  return policy;
}

// The lock flag, the mapping cache and the cached write-handler answer take their defaults, so a
// copy of a locked object is unlocked and empty.
JsonSettings::JsonSettings(const JsonSettings& other)
    : naming_policy_(other.naming_policy_),
      max_depth_(other.max_depth_),
      converters_(other.converters_),
      source_(other.source_) {}

void JsonSettings::CheckUnlocked() const {
  if (locked_)
    ThrowInvalidOperation("This settings object is locked and can no longer be changed.");
}

void JsonSettings::SetNamingPolicy(std::shared_ptr<const NamingPolicy> policy) {
  CheckUnlocked();
  naming_policy_ = std::move(policy);
}

void JsonSettings::SetMaxDepth(int depth) {
  CheckUnlocked();
  // Zero and negative depths are refused; a depth of 1 allows a single object or array with
  // nothing nested in it.
  if (depth < 1) {
    throw errors::Error(errors::ErrorKind::kArgument, "The maximum depth must be positive.");
  }
  max_depth_ = depth;
}

void JsonSettings::AddConverter(std::shared_ptr<Converter> converter) {
  CheckUnlocked();
  converters_.push_back(std::move(converter));
}

void JsonSettings::SetSource(MappingSource* source) {
  CheckUnlocked();
  source_ = source;
}

// Nothing resets locked_, so the lock is permanent; calling Lock again has no further effect.
void JsonSettings::Lock() {
  if (source_ == nullptr) {
    ThrowInvalidOperation(
        "A settings object can only be locked once it names a source of mappings.");
  }
  locked_ = true;
}

std::string JsonSettings::KeyOf(std::string_view member_name) const {
  return naming_policy_ ? naming_policy_->ConvertName(member_name) : std::string(member_name);
}

TypeMapping* JsonSettings::FindMapping(TypeIdentity type) const {
  if (!locked_)
    ThrowInvalidOperation("A settings object hands out mappings only once it is locked.");
  // Held while the source makes the mapping, so each type's mapping is made
  // at most once; recursive, so a source may ask for other mappings.
  std::lock_guard lock(mutex_);
  if (const auto held = mappings_.find(type); held != mappings_.end()) return held->second.get();
  std::shared_ptr<TypeMapping> made = source_->ResolveMapping(type, *this);
  // A null answer is not cached, so the source is asked again on the next request for this type.
  if (made == nullptr) return nullptr;
  // A mapping bound to another settings object or another type would be handed out under the wrong
  // key, so it is refused before it is cached.
  if (made->type() != type || &made->settings() != this) {
    ThrowInvalidOperation("The source of mappings answered for '" + std::string(type.name()) +
                          "' with a mapping of another type or settings object.");
  }
  return mappings_.emplace(type, std::move(made)).first->second.get();
}

TypeMapping& JsonSettings::Mapping(TypeIdentity type) const {
  TypeMapping* mapping = FindMapping(type);
  if (mapping == nullptr) {
    ThrowInvalidOperation("No mapping is known for the type '" + std::string(type.name()) + "'.");
  }
  return *mapping;
}

bool JsonSettings::WriteHandlersUsable() const {
  std::lock_guard lock(mutex_);
  // The first answer, false included, is kept for the object's lifetime; a source that does not
  // implement WriteHandlerSettingsCheck, or no source at all, gives false.
  if (!write_handlers_usable_) {
    const auto* check = dynamic_cast<const WriteHandlerSettingsCheck*>(source_);
    write_handlers_usable_ = check != nullptr && check->SuitsWriteHandlers(*this);
  }
  return *write_handlers_usable_;
}

}  // namespace Pellmor::TessaryCommon
