/*
 * Declares the serializer context for the game manifest, a final class built on the
 * DocumentContext template with itself as the first argument and, after it, the eleven types it
 * can map. These are the same types that ResolveMapping accepts. Its inline members forward to the
 * base's templates: the Create_ operations to Create, the member and argument tables to PropInit
 * and CtorParamInit, and the write handlers to SerializeHandler. Each forwarder is keyed by the
 * type its name carries.
 */
#ifndef MANIFEST_MANIFEST_SERIALIZER_H_
#define MANIFEST_MANIFEST_SERIALIZER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manifest/json_settings.h"
#include "manifest/json_writer.h"
#include "manifest/records.h"
#include "manifest/serializer_context.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// The serializer context of the game manifest (root ZemraManifest). Its 25
// EncodedKeys are those of ZemraManifest, BootConfig, FileEntry,
// PackageCatalog, PackageConfig and Package, each in declaration order.
class ManifestSerializer final
    : public DocumentContext<ManifestSerializer, bool, ZemraManifest, ZemraManifest::BootConfig,
                             ZemraManifest::FileEntry, ZemraManifest::PackageCatalog,
                             ZemraManifest::PackageConfig, Package,
                             RecordList<ZemraManifest::FileEntry>, RecordList<Package>,
                             std::int32_t, std::string> {
 public:
  using BootConfig = ZemraManifest::BootConfig;
  using PackageConfig = ZemraManifest::PackageConfig;
  using PackageCatalog = ZemraManifest::PackageCatalog;
  using FileEntry = ZemraManifest::FileEntry;

  // The mapping of ZemraManifest, from the instance's settings object.
  TypeMapping& ZemraManifestMapping() { return RootMappingOf<ZemraManifest>(); }

  // The creation operations, named for their types.
  std::shared_ptr<TypeMapping> Create_Boolean(const JsonSettings& s) const {
    // Each Create_ forwards the settings unchanged. The result is a shared_ptr, so a caller may
    // keep the mapping after the call returns.
    return Create<bool>(s);
  }
  std::shared_ptr<TypeMapping> Create_ZemraManifest(const JsonSettings& s) const {
    return Create<ZemraManifest>(s);
  }
  std::shared_ptr<TypeMapping> Create_BootConfig(const JsonSettings& s) const {
    return Create<BootConfig>(s);
  }
  std::shared_ptr<TypeMapping> Create_FileEntry(const JsonSettings& s) const {
    return Create<FileEntry>(s);
  }
  std::shared_ptr<TypeMapping> Create_PackageCatalog(const JsonSettings& s) const {
    return Create<PackageCatalog>(s);
  }
  std::shared_ptr<TypeMapping> Create_PackageConfig(const JsonSettings& s) const {
    return Create<PackageConfig>(s);
  }
  std::shared_ptr<TypeMapping> Create_Package(const JsonSettings& s) const {
    return Create<Package>(s);
  }
  std::shared_ptr<TypeMapping> Create_ListFileEntry(const JsonSettings& s) const {
    // Both list types are RecordList, a vector of shared pointers, so the lists these mappings
    // describe may hold null elements.
    return Create<RecordList<FileEntry>>(s);
  }
  std::shared_ptr<TypeMapping> Create_ListPackage(const JsonSettings& s) const {
    return Create<RecordList<Package>>(s);
  }
  std::shared_ptr<TypeMapping> Create_Int32(const JsonSettings& s) const {
    return Create<std::int32_t>(s);
  }
  std::shared_ptr<TypeMapping> Create_String(const JsonSettings& s) const {
    return Create<std::string>(s);
  }

  // Member tables, in declaration order, and the positional records'
  // argument tables, in position order.
  static std::vector<MemberInfo> ZemraManifestPropInit(const JsonSettings& s) {
    // The tables are static and need no instance, so they can be built before any
    // ManifestSerializer exists.
    return PropInit<ZemraManifest>(s);
  }
  static std::vector<MemberInfo> BootConfigPropInit(const JsonSettings& s) {
    return PropInit<BootConfig>(s);
  }
  static std::vector<MemberInfo> PackageConfigPropInit(const JsonSettings& s) {
    return PropInit<PackageConfig>(s);
  }
  static std::vector<MemberInfo> PackageCatalogPropInit(const JsonSettings& s) {
    return PropInit<PackageCatalog>(s);
  }
  static std::vector<MemberInfo> PackagePropInit(const JsonSettings& s) {
    return PropInit<Package>(s);
  }
  static std::vector<MemberInfo> FileEntryPropInit(const JsonSettings& s) {
    return PropInit<FileEntry>(s);
  }
  // Only PackageCatalog, Package and FileEntry have argument tables; the settable records are
  // filled through setters instead.
  static std::vector<ArgumentInfo> PackageCatalogCtorParamInit() {
    return CtorParamInit<PackageCatalog>();
  }
  static std::vector<ArgumentInfo> PackageCtorParamInit() { return CtorParamInit<Package>(); }
  static std::vector<ArgumentInfo> FileEntryCtorParamInit() { return CtorParamInit<FileEntry>(); }

  // The write operations, named for what they write.
  static void ZemraManifestSerializeHandler(JsonWriter& w, const ZemraManifest* v) {
    // Handlers take a raw const pointer, so a caller holding a shared_ptr passes get(), which is
    // null for an absent member.
    SerializeHandler(w, v);
  }
  static void BootConfigSerializeHandler(JsonWriter& w, const BootConfig* v) {
    SerializeHandler(w, v);
  }
  static void PackageConfigSerializeHandler(JsonWriter& w, const PackageConfig* v) {
    SerializeHandler(w, v);
  }
  static void PackageCatalogSerializeHandler(JsonWriter& w, const PackageCatalog* v) {
    SerializeHandler(w, v);
  }
  static void PackageSerializeHandler(JsonWriter& w, const Package* v) { SerializeHandler(w, v); }
  static void FileEntrySerializeHandler(JsonWriter& w, const FileEntry* v) {
    SerializeHandler(w, v);
  }
  static void ListFileEntrySerializeHandler(JsonWriter& w, const RecordList<FileEntry>* v) {
    SerializeHandler(w, v);
  }
  static void ListPackageSerializeHandler(JsonWriter& w, const RecordList<Package>* v) {
    SerializeHandler(w, v);
  }

 private:
  friend DocumentContext;  // makes the default instance
  using DocumentContext::DocumentContext;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_MANIFEST_SERIALIZER_H_
