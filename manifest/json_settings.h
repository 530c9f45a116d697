#ifndef MANIFEST_JSON_SETTINGS_H_
#define MANIFEST_JSON_SETTINGS_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "manifest/record_table.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

class Converter;
class JsonSettings;

// Turns a member's name into its JSON key.
class NamingPolicy {
 public:
  virtual ~NamingPolicy() = default;
  virtual std::string ConvertName(std::string_view name) const = 0;
};

// Camel case: the name with its first letter in lower case
// ("ManifestVersion" gives "manifestVersion").
std::string CamelCase(std::string_view name);
// The naming policy that applies CamelCase. One shared object.
const std::shared_ptr<const NamingPolicy>& CamelCaseNaming();

// Answers, for a type and a settings object, with that type's mapping bound
// to that settings object, or with null when it knows no mapping for it.
class MappingSource {
 public:
  virtual std::shared_ptr<TypeMapping> ResolveMapping(TypeIdentity type,
                                                      const JsonSettings& settings) = 0;

 protected:
  ~MappingSource() = default;
};

// Answers whether a settings object still matches the settings that the
// write handlers of a source's mappings were made for.
class WriteHandlerSettingsCheck {
 public:
  virtual bool SuitsWriteHandlers(const JsonSettings& settings) const = 0;

 protected:
  ~WriteHandlerSettingsCheck() = default;
};

// The reading and writing settings of the JSON facility, with the store of
// type mappings. The facility's fixed rules: keys match case-sensitively;
// comments and trailing commas are refused; numbers only as number tokens;
// keys without a member are skipped; a present record or list replaces the
// default; every member is written, absent ones as null; output is compact
// with the default escaping. What can be set is below.
//
// Once locked, every change raises ErrorKind::kInvalidOperation, and the
// object hands out mappings: the first request for a type asks the source of
// mappings, later requests return the mapping it holds.
class JsonSettings final : public MappingScope {
 public:
  static constexpr int kDefaultMaxDepth = 64;

  // The facility's defaults: names kept as they are, depth 64, no
  // converters, no source of mappings, not locked.
  JsonSettings() = default;
  // A copy of every setting of `other` (the same naming policy object, a
  // converter list of its own with the same entries, the same source); the
  // copy is not locked and holds no mappings.
  JsonSettings(const JsonSettings& other);
  JsonSettings& operator=(const JsonSettings&) = delete;

  // The rule that makes keys from member names; null keeps names unchanged.
  const std::shared_ptr<const NamingPolicy>& naming_policy() const { return naming_policy_; }
  void SetNamingPolicy(std::shared_ptr<const NamingPolicy> policy);

  // The most objects and arrays open at once, when reading and writing.
  int max_depth() const override { return max_depth_; }
  void SetMaxDepth(int depth);

  // The converter list; an entry may be empty (null).
  std::size_t converter_count() const { return converters_.size(); }
  std::shared_ptr<Converter> converter(std::size_t index) const { return converters_.at(index); }
  void AddConverter(std::shared_ptr<Converter> converter);

  MappingSource* source() const { return source_; }
  void SetSource(MappingSource* source);

  bool locked() const { return locked_; }
  // Locks the object; it must name a source of mappings.
  void Lock();

  // The key of the member called `member_name` under the naming policy.
  std::string KeyOf(std::string_view member_name) const override;

  // The mapping of `type`, or null when the source has none. The object
  // must be locked.
  TypeMapping* FindMapping(TypeIdentity type) const;
  // The same, raising ErrorKind::kInvalidOperation when there is none.
  TypeMapping& Mapping(TypeIdentity type) const override;

  // Whether record and list mappings bound to this object may use their
  // write handlers: asked of the source once, then remembered.
  bool WriteHandlersUsable() const override;

 private:
  void CheckUnlocked() const;

  std::shared_ptr<const NamingPolicy> naming_policy_;
  int max_depth_ = kDefaultMaxDepth;
  std::vector<std::shared_ptr<Converter>> converters_;
  MappingSource* source_ = nullptr;
  bool locked_ = false;

  mutable std::recursive_mutex mutex_;
  mutable std::unordered_map<TypeIdentity, std::shared_ptr<TypeMapping>> mappings_;
  mutable std::optional<bool> write_handlers_usable_;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_JSON_SETTINGS_H_
