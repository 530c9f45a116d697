#ifndef MANIFEST_MANIFEST_SERIALIZER_H_
#define MANIFEST_MANIFEST_SERIALIZER_H_

#include <atomic>
#include <memory>
#include <vector>

#include "manifest/json_settings.h"
#include "manifest/json_writer.h"
#include "manifest/records.h"
#include "manifest/serializer_context.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// The serializer context of the game manifest (root ZemraManifest): the
// mappings of every type the manifest reaches, made on first need.
class ManifestSerializer final : public SerializerContext {
 public:
  // The one instance; its settings object is a locked copy of
  // GeneratedSettings() naming the instance as its source of mappings.
  static ManifestSerializer& DefaultInstance();
  // The facility's defaults with camel-case keys; never locked or changed.
  static const JsonSettings& GeneratedSettings();
  // The 25 member keys: those of ZemraManifest, BootConfig, FileEntry,
  // PackageCatalog, PackageConfig and Package, each in declaration order.
  static const std::vector<EncodedKey>& EncodedKeys();

  // The mapping of ZemraManifest, from the instance's settings object.
  TypeMapping& ZemraManifestMapping();

  const JsonSettings& GetGeneratedSettings() const override;
  // Boolean, ZemraManifest, BootConfig, FileEntry, PackageCatalog,
  // PackageConfig, Package, the two lists, int32 and string, in this order;
  // null for any other type.
  std::shared_ptr<TypeMapping> ResolveMapping(TypeIdentity type,
                                              const JsonSettings& settings) override;

  // Creation operations: each returns its type's mapping bound to `settings`.
  std::shared_ptr<TypeMapping> Create_Boolean(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_ZemraManifest(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_BootConfig(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_FileEntry(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_PackageCatalog(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_PackageConfig(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_Package(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_ListFileEntry(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_ListPackage(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_Int32(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_String(const JsonSettings& settings) const;

  // Member tables, in declaration order.
  static std::vector<MemberInfo> ZemraManifestPropInit(const JsonSettings& settings);
  static std::vector<MemberInfo> BootConfigPropInit(const JsonSettings& settings);
  static std::vector<MemberInfo> PackageConfigPropInit(const JsonSettings& settings);
  static std::vector<MemberInfo> PackageCatalogPropInit(const JsonSettings& settings);
  static std::vector<MemberInfo> PackagePropInit(const JsonSettings& settings);
  static std::vector<MemberInfo> FileEntryPropInit(const JsonSettings& settings);

  // Argument tables of the positional records, in position order.
  static std::vector<ArgumentInfo> PackageCatalogCtorParamInit();
  static std::vector<ArgumentInfo> PackageCtorParamInit();
  static std::vector<ArgumentInfo> FileEntryCtorParamInit();

  // Write operations: each appends exactly one JSON value, null when there
  // is no record or list, every member under its key from EncodedKeys().
  static void ZemraManifestSerializeHandler(JsonWriter& writer, const ZemraManifest* value);
  static void BootConfigSerializeHandler(JsonWriter& writer,
                                         const ZemraManifest::BootConfig* value);
  static void PackageConfigSerializeHandler(JsonWriter& writer,
                                            const ZemraManifest::PackageConfig* value);
  static void PackageCatalogSerializeHandler(JsonWriter& writer,
                                             const ZemraManifest::PackageCatalog* value);
  static void PackageSerializeHandler(JsonWriter& writer, const Package* value);
  static void FileEntrySerializeHandler(JsonWriter& writer, const ZemraManifest::FileEntry* value);
  static void ListFileEntrySerializeHandler(JsonWriter& writer,
                                            const RecordList<ZemraManifest::FileEntry>* value);
  static void ListPackageSerializeHandler(JsonWriter& writer, const RecordList<Package>* value);

 private:
  friend class SerializerContext;  // constructs the default instance

  // Runs once, on the first use of any static member.
  static ContextStatics<ManifestSerializer> InitializeContextStatics();
  static const ContextStatics<ManifestSerializer>& Statics();

  ManifestSerializer(std::unique_ptr<JsonSettings> settings, const JsonSettings& generated);

  std::atomic<TypeMapping*> root_mapping_{nullptr};
  const JsonSettings& generated_settings_;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_MANIFEST_SERIALIZER_H_
