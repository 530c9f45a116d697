/*
 * Builds the JSON mapping machinery for the game manifest. One shared set of statics holds the
 * default instance, the generated settings and the 25 encoded keys, and the anonymous Key enum
 * mirrors the order of those keys. ResolveMapping turns a type identity into a mapping by
 * dispatching to a Create_ operation. Each Create_ operation hands CreateMapping a lambda that
 * builds the mapping from a member table, an argument table for positional records, and a write
 * handler. The write handlers emit each record's members in key order and descend into nested
 * records and lists through the other handlers, so a whole document flows from
 * ZemraManifestSerializeHandler.
 */
#include "manifest/manifest_serializer.h"

#include <cstdint>
#include <string>
#include <utility>

#include "manifest/file_entry_mapping.h"
#include "manifest/generated_members.h"

namespace Pellmor::TessaryCommon {

using BootConfig = ZemraManifest::BootConfig;
using PackageConfig = ZemraManifest::PackageConfig;
using PackageCatalog = ZemraManifest::PackageCatalog;
using FileEntry = ZemraManifest::FileEntry;

namespace {

// Positions in EncodedKeys().
enum Key : std::size_t {
  // Each enumerator must sit at the same position as its name in the list passed to
  // MakeContextStatics below. For example, kCacheFolderBase is 18 and picks "cacheFolderBase".
  // Inserting or reordering on one side alone makes a handler write a value under another member's
  // key without any error.
  kManifestVersion,
  kGameVersion,
  kBootInfo,
  kConfig,
  kPackageList,
  kBinFileList,
  kExeLocation,
  kUseBaseFolderForSaves,
  kExtraArgs,
  kGameName,
  kQuayholdLocation,
  kFileName,
  kFileHash,
  kBaseContent,
  kExtraContent,
  kZemraPassword,
  kZemraIv,
  kUseMemoryStream,
  kCacheFolderBase,
  kCacheFolderPath,
  kAutoClearCache,
  kStrictCacheIntegrity,
  kPackageId,
  kPackageLocation,
  kPackageVersion,
};

}  // namespace

// A function-local static: other threads wait until it has been made.
const SerializerContext::ContextStatics<ManifestSerializer>& ManifestSerializer::Statics() {
  // Built once from InitializeContextStatics and const afterwards, so every accessor below returns
  // references into this single object for the rest of the process.
  static const ContextStatics<ManifestSerializer> statics = InitializeContextStatics();
  return statics;
}

SerializerContext::ContextStatics<ManifestSerializer>
ManifestSerializer::InitializeContextStatics() {
  // The names are the member names with a lower-case first letter, grouped by record as the header
  // describes. Their order here defines the indices that the Key enum names.
  return MakeContextStatics<ManifestSerializer>({
      "manifestVersion",  "gameVersion",
      "bootInfo",         "config",
      "packageList",      "binFileList",
      "exeLocation",      "useBaseFolderForSaves",
      "extraArgs",        "gameName",
      "quayholdLocation", "fileName",
      "fileHash",         "baseContent",
      "extraContent",     "zemraPassword",
      "zemraIv",          "useMemoryStream",
      "cacheFolderBase",  "cacheFolderPath",
      "autoClearCache",   "strictCacheIntegrity",
      "packageId",        "packageLocation",
      "packageVersion",
  });
}

// Dereferences a pointer held in the statics, so every caller gets a reference to the same shared
// instance.
ManifestSerializer& ManifestSerializer::DefaultInstance() { return *Statics().default_instance; }

const JsonSettings& ManifestSerializer::GeneratedSettings() {
  return *Statics().generated_settings;
}

// The table the handlers index with Key enumerators: 25 entries, one per name given to
// MakeContextStatics.
const std::vector<EncodedKey>& ManifestSerializer::EncodedKeys() { return Statics().encoded_keys; }

// The instance's own settings are moved into the SerializerContext base, which takes ownership of
// them as a unique_ptr.
ManifestSerializer::ManifestSerializer(std::unique_ptr<JsonSettings> settings,
                                       const JsonSettings& generated)
    : SerializerContext(std::move(settings)), generated_settings_(generated) {}

TypeMapping& ManifestSerializer::ZemraManifestMapping() {
  // Fetches the mapping of the root type ZemraManifest through RootMapping, with root_mapping_ as
  // its storage.
  return RootMapping(root_mapping_, typeid(ZemraManifest));
}

// The generated settings given at construction, kept apart from the settings owned by the base.
const JsonSettings& ManifestSerializer::GetGeneratedSettings() const { return generated_settings_; }

std::shared_ptr<TypeMapping> ManifestSerializer::ResolveMapping(TypeIdentity type,
                                                                const JsonSettings& settings) {
  // Dispatch is on exact type identity, so only these eleven types resolve. Any other type,
  // including one derived from a listed type, yields nullptr for the caller to handle.
  if (type == typeid(bool)) return Create_Boolean(settings);
  if (type == typeid(ZemraManifest)) return Create_ZemraManifest(settings);
  if (type == typeid(BootConfig)) return Create_BootConfig(settings);
  if (type == typeid(FileEntry)) return Create_FileEntry(settings);
  if (type == typeid(PackageCatalog)) return Create_PackageCatalog(settings);
  if (type == typeid(PackageConfig)) return Create_PackageConfig(settings);
  if (type == typeid(Package)) return Create_Package(settings);
  if (type == typeid(RecordList<FileEntry>)) return Create_ListFileEntry(settings);
  if (type == typeid(RecordList<Package>)) return Create_ListPackage(settings);
  if (type == typeid(std::int32_t)) return Create_Int32(settings);
  if (type == typeid(std::string)) return Create_String(settings);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Creation operations

std::shared_ptr<TypeMapping> ManifestSerializer::Create_Boolean(
    const JsonSettings& settings) const {
  // The quoted description is the same text MappedValueKind gives for this kind of value.
  return CreateValueMapping(typeid(bool), "boolean", settings, BooleanConverter());
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_Int32(const JsonSettings& settings) const {
  return CreateValueMapping(typeid(std::int32_t), "32-bit integer", settings, Int32Converter());
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_String(const JsonSettings& settings) const {
  return CreateValueMapping(typeid(std::string), "string", settings, StringConverter());
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_ZemraManifest(
    const JsonSettings& settings) const {
  // ZemraManifest, BootConfig and PackageConfig use the settable form: a record factory plus a
  // member table whose entries carry both a getter and a setter, with no argument table.
  return CreateMapping(typeid(ZemraManifest), settings, [&] {
    return TypeMapping::ForSettableRecord(
        typeid(ZemraManifest), "ZemraManifest", settings, &generated::CreateRecord<ZemraManifest>,
        &ZemraManifestPropInit,
        &generated::WriteRecord<ZemraManifest, &ZemraManifestSerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_BootConfig(
    const JsonSettings& settings) const {
  // Same settable form as ZemraManifest; BootConfig's table lists five getter and setter pairs.
  return CreateMapping(typeid(BootConfig), settings, [&] {
    return TypeMapping::ForSettableRecord(
        typeid(BootConfig), "BootConfig", settings, &generated::CreateRecord<BootConfig>,
        &BootConfigPropInit, &generated::WriteRecord<BootConfig, &BootConfigSerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_PackageConfig(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(PackageConfig), settings, [&] {
    return TypeMapping::ForSettableRecord(
        typeid(PackageConfig), "PackageConfig", settings, &generated::CreateRecord<PackageConfig>,
        &PackageConfigPropInit,
        &generated::WriteRecord<PackageConfig, &PackageConfigSerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_PackageCatalog(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(PackageCatalog), settings, [&] {
    // Positional form: the Construct type arguments must match PackageCatalogCtorParamInit in
    // order and type (two Package lists at positions 0 and 1). The members are init-only, so
    // values reach the record through the constructor.
    return TypeMapping::ForPositionalRecord(
        typeid(PackageCatalog), "PackageCatalog", settings,
        &generated::Construct<PackageCatalog, std::shared_ptr<RecordList<Package>>,
                              std::shared_ptr<RecordList<Package>>>,
        &PackageCatalogPropInit, &PackageCatalogCtorParamInit,
        &generated::WriteRecord<PackageCatalog, &PackageCatalogSerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_Package(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(Package), settings, [&] {
    // Construct takes OptionalString, OptionalString and int32_t, matching positions 0 to 2 of
    // PackageCtorParamInit. Changing one without the other misaligns PackageId, PackageLocation
    // and PackageVersion.
    return TypeMapping::ForPositionalRecord(
        typeid(Package), "Package", settings,
        &generated::Construct<Package, OptionalString, OptionalString, std::int32_t>,
        &PackagePropInit, &PackageCtorParamInit,
        &generated::WriteRecord<Package, &PackageSerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_FileEntry(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(FileEntry), settings, [&] {
    // FileEntry's mapping, member table and argument table all come from file_entry_mapping; only
    // the write handler is supplied here.
    return file_entry_mapping::Generate(
        settings, &FileEntryPropInit, &FileEntryCtorParamInit,
        &generated::WriteRecord<FileEntry, &FileEntrySerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_ListFileEntry(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(RecordList<FileEntry>), settings, [&] {
    // FileEntry lists are also built by file_entry_mapping, unlike Package lists below, which are
    // assembled here with ForList.
    return file_entry_mapping::GenerateList(
        settings, &generated::WriteList<FileEntry, &ListFileEntrySerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> ManifestSerializer::Create_ListPackage(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(RecordList<Package>), settings, [&] {
    // Pairs a list factory and an element appender with the element type typeid(Package), which
    // ResolveMapping must accept for elements to resolve.
    return TypeMapping::ForList(typeid(RecordList<Package>), "list of Package", settings,
                                &generated::CreateList<Package>, &generated::AppendElement<Package>,
                                typeid(Package),
                                &generated::WriteList<Package, &ListPackageSerializeHandler>);
  });
}

// ---------------------------------------------------------------------------
// Member and argument tables

std::vector<MemberInfo> ManifestSerializer::ZemraManifestPropInit(const JsonSettings&) {
  using R = ZemraManifest;
  using generated::SettableMember;
  // Entries follow declaration order, and each pairs a getter with its setter. The quoted name is
  // the one the JSON key is derived from. The settings argument is unused by every table in this
  // file.
  return {
      SettableMember<R, &R::ManifestVersion, &R::SetManifestVersion>("ManifestVersion"),
      SettableMember<R, &R::GameVersion, &R::SetGameVersion>("GameVersion"),
      SettableMember<R, &R::BootInfo, &R::SetBootInfo>("BootInfo"),
      SettableMember<R, &R::Config, &R::SetConfig>("Config"),
      SettableMember<R, &R::PackageList, &R::SetPackageList>("PackageList"),
      SettableMember<R, &R::BinFileList, &R::SetBinFileList>("BinFileList"),
  };
}

std::vector<MemberInfo> ManifestSerializer::BootConfigPropInit(const JsonSettings&) {
  using R = BootConfig;
  using generated::SettableMember;
  // BootConfig's five members correspond to keys 6 to 10 of the key list.
  return {
      SettableMember<R, &R::ExeLocation, &R::SetExeLocation>("ExeLocation"),
      SettableMember<R, &R::UseBaseFolderForSaves, &R::SetUseBaseFolderForSaves>(
          "UseBaseFolderForSaves"),
      SettableMember<R, &R::ExtraArgs, &R::SetExtraArgs>("ExtraArgs"),
      SettableMember<R, &R::GameName, &R::SetGameName>("GameName"),
      SettableMember<R, &R::QuayholdLocation, &R::SetQuayholdLocation>("QuayholdLocation"),
  };
}

std::vector<MemberInfo> ManifestSerializer::PackageConfigPropInit(const JsonSettings&) {
  using R = PackageConfig;
  using generated::SettableMember;
  // PackageConfig's seven members correspond to keys 15 to 21.
  return {
      SettableMember<R, &R::ZemraPassword, &R::SetZemraPassword>("ZemraPassword"),
      SettableMember<R, &R::ZemraIv, &R::SetZemraIv>("ZemraIv"),
      SettableMember<R, &R::UseMemoryStream, &R::SetUseMemoryStream>("UseMemoryStream"),
      SettableMember<R, &R::CacheFolderBase, &R::SetCacheFolderBase>("CacheFolderBase"),
      SettableMember<R, &R::CacheFolderPath, &R::SetCacheFolderPath>("CacheFolderPath"),
      SettableMember<R, &R::AutoClearCache, &R::SetAutoClearCache>("AutoClearCache"),
      SettableMember<R, &R::StrictCacheIntegrity, &R::SetStrictCacheIntegrity>(
          "StrictCacheIntegrity"),
  };
}

std::vector<MemberInfo> ManifestSerializer::PackageCatalogPropInit(const JsonSettings&) {
  using R = PackageCatalog;
  // Init-only entries carry a getter but no setter, because positional records have no write
  // accessor; values arrive through PackageCatalogCtorParamInit.
  return {
      generated::InitOnlyMember<R, &R::BaseContent>("BaseContent"),
      generated::InitOnlyMember<R, &R::ExtraContent>("ExtraContent"),
  };
}

std::vector<MemberInfo> ManifestSerializer::PackagePropInit(const JsonSettings&) {
  using R = Package;
  // Same order as PackageCtorParamInit, so member i and argument i name the same value.
  return {
      generated::InitOnlyMember<R, &R::PackageId>("PackageId"),
      generated::InitOnlyMember<R, &R::PackageLocation>("PackageLocation"),
      generated::InitOnlyMember<R, &R::PackageVersion>("PackageVersion"),
  };
}

std::vector<MemberInfo> ManifestSerializer::FileEntryPropInit(const JsonSettings&) {
  // Delegated to file_entry_mapping, like the FileEntry argument table.
  return file_entry_mapping::Members();
}

std::vector<ArgumentInfo> ManifestSerializer::PackageCatalogCtorParamInit() {
  using List = std::shared_ptr<RecordList<Package>>;
  // The numbers are constructor positions. Both arguments are shared Package lists, either of
  // which may be absent.
  return {
      generated::Argument<List>("BaseContent", 0),
      generated::Argument<List>("ExtraContent", 1),
  };
}

std::vector<ArgumentInfo> ManifestSerializer::PackageCtorParamInit() {
  // PackageVersion is a plain int32_t while the other two are OptionalString, so only the strings
  // can be absent.
  return {
      generated::Argument<OptionalString>("PackageId", 0),
      generated::Argument<OptionalString>("PackageLocation", 1),
      generated::Argument<std::int32_t>("PackageVersion", 2),
  };
}

std::vector<ArgumentInfo> ManifestSerializer::FileEntryCtorParamInit() {
  return file_entry_mapping::Arguments();
}

// ---------------------------------------------------------------------------
// Write operations

void ManifestSerializer::ZemraManifestSerializeHandler(JsonWriter& writer,
                                                       const ZemraManifest* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  generated::WriteObject(writer, value, [&](const auto& record) {
    // Members are written in key order. Each nested record or list is introduced with WriteKey and
    // then written by its own handler, which receives the raw pointer, null when the member is
    // absent.
    writer.WriteNumber(keys[kManifestVersion], record.ManifestVersion());
    writer.WriteString(keys[kGameVersion], record.GameVersion());
    writer.WriteKey(keys[kBootInfo]);
    BootConfigSerializeHandler(writer, record.BootInfo().get());
    writer.WriteKey(keys[kConfig]);
    PackageConfigSerializeHandler(writer, record.Config().get());
    writer.WriteKey(keys[kPackageList]);
    PackageCatalogSerializeHandler(writer, record.PackageList().get());
    writer.WriteKey(keys[kBinFileList]);
    ListFileEntrySerializeHandler(writer, record.BinFileList().get());
  });
}

void ManifestSerializer::BootConfigSerializeHandler(JsonWriter& writer, const BootConfig* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  generated::WriteObject(writer, value, [&](const auto& record) {
    writer.WriteString(keys[kExeLocation], record.ExeLocation());
    // Each call's key must be the one whose enumerator names this member; a slip here renames the
    // field in the output without any error.
    writer.WriteBoolean(keys[kUseBaseFolderForSaves], record.UseBaseFolderForSaves());
    writer.WriteString(keys[kExtraArgs], record.ExtraArgs());
    writer.WriteString(keys[kGameName], record.GameName());
    writer.WriteString(keys[kQuayholdLocation], record.QuayholdLocation());
  });
}

void ManifestSerializer::PackageConfigSerializeHandler(JsonWriter& writer,
                                                       const PackageConfig* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  generated::WriteObject(writer, value, [&](const auto& record) {
    writer.WriteString(keys[kZemraPassword], record.ZemraPassword());
    writer.WriteString(keys[kZemraIv], record.ZemraIv());
    writer.WriteBoolean(keys[kUseMemoryStream], record.UseMemoryStream());
    // CacheFolderBase is written with WriteNumber, so its JSON value is numeric, unlike the string
    // members around it.
    writer.WriteNumber(keys[kCacheFolderBase], record.CacheFolderBase());
    writer.WriteString(keys[kCacheFolderPath], record.CacheFolderPath());
    writer.WriteBoolean(keys[kAutoClearCache], record.AutoClearCache());
    writer.WriteBoolean(keys[kStrictCacheIntegrity], record.StrictCacheIntegrity());
  });
}

void ManifestSerializer::PackageCatalogSerializeHandler(JsonWriter& writer,
                                                        const PackageCatalog* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  generated::WriteObject(writer, value, [&](const auto& record) {
    // Both content lists share ListPackageSerializeHandler; only the key written before each one
    // tells them apart.
    writer.WriteKey(keys[kBaseContent]);
    ListPackageSerializeHandler(writer, record.BaseContent().get());
    writer.WriteKey(keys[kExtraContent]);
    ListPackageSerializeHandler(writer, record.ExtraContent().get());
  });
}

void ManifestSerializer::PackageSerializeHandler(JsonWriter& writer, const Package* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  generated::WriteObject(writer, value, [&](const auto& record) {
    // PackageVersion is written as a number, matching its int32_t constructor argument.
    writer.WriteString(keys[kPackageId], record.PackageId());
    writer.WriteString(keys[kPackageLocation], record.PackageLocation());
    writer.WriteNumber(keys[kPackageVersion], record.PackageVersion());
  });
}

void ManifestSerializer::FileEntrySerializeHandler(JsonWriter& writer, const FileEntry* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  // The two FileEntry keys are looked up here and passed in, so file_entry_mapping writes with the
  // same shared key table as every other record.
  file_entry_mapping::Write(writer, value, keys[kFileName], keys[kFileHash]);
}

void ManifestSerializer::ListFileEntrySerializeHandler(JsonWriter& writer,
                                                       const RecordList<FileEntry>* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  // Same keys as the single-entry handler, so entries inside a list use the same field names.
  file_entry_mapping::WriteList(writer, value, keys[kFileName], keys[kFileHash]);
}

void ManifestSerializer::ListPackageSerializeHandler(JsonWriter& writer,
                                                     const RecordList<Package>* value) {
  // No keys are needed here: each element is written by PackageSerializeHandler, which looks up
  // its own keys.
  generated::WriteElements(writer, value, &PackageSerializeHandler);
}

}  // namespace Pellmor::TessaryCommon
