#include "manifest/file_list_serializer.h"

#include <string>
#include <utility>

#include "manifest/file_entry_mapping.h"
#include "manifest/generated_members.h"

namespace Pellmor::TessaryCommon {

using FileEntry = ZemraManifest::FileEntry;

struct FileListSerializer::ContextStatics {
  std::unique_ptr<JsonSettings> generated_settings;
  std::unique_ptr<FileListSerializer> default_instance;
};

// Runs once, on the first use of any static member; a function-local static
// makes other threads wait until it has completed.
FileListSerializer::ContextStatics FileListSerializer::InitializeContextStatics() {
  ContextStatics statics;
  statics.generated_settings = MakeGeneratedSettings();
  auto copy = std::make_unique<JsonSettings>(*statics.generated_settings);
  statics.default_instance.reset(
      new FileListSerializer(std::move(copy), *statics.generated_settings));
  return statics;
}

const FileListSerializer::ContextStatics& FileListSerializer::Statics() {
  static const ContextStatics statics = InitializeContextStatics();
  return statics;
}

FileListSerializer& FileListSerializer::DefaultInstance() { return *Statics().default_instance; }

const JsonSettings& FileListSerializer::GeneratedSettings() {
  return *Statics().generated_settings;
}

FileListSerializer::FileListSerializer(std::unique_ptr<JsonSettings> settings,
                                       const JsonSettings& generated)
    : SerializerContext(std::move(settings)), generated_settings_(generated) {}

TypeMapping& FileListSerializer::FileCatalogMapping() {
  return RootMapping(root_mapping_, typeid(FileCatalog));
}

const JsonSettings& FileListSerializer::GetGeneratedSettings() const { return generated_settings_; }

TypeMapping* FileListSerializer::MappingFor(TypeIdentity type) const {
  return settings().FindMapping(type);
}

std::shared_ptr<TypeMapping> FileListSerializer::ResolveMapping(TypeIdentity type,
                                                                const JsonSettings& settings) {
  if (type == typeid(FileCatalog)) return Create_FileCatalog(settings);
  if (type == typeid(FileEntry)) return Create_FileEntry(settings);
  if (type == typeid(RecordList<FileEntry>)) return Create_ListFileEntry(settings);
  if (type == typeid(std::string)) return Create_String(settings);
  return nullptr;
}

std::shared_ptr<TypeMapping> FileListSerializer::Create_FileCatalog(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(FileCatalog), settings, [&] {
    return TypeMapping::ForSettableRecord(typeid(FileCatalog), "FileCatalog", settings,
                                          &generated::CreateRecord<FileCatalog>,
                                          &FileCatalogPropInit);
  });
}

std::shared_ptr<TypeMapping> FileListSerializer::Create_FileEntry(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(FileEntry), settings, [&] {
    return file_entry_mapping::Generate(settings, &FileEntryPropInit, &FileEntryCtorParamInit);
  });
}

std::shared_ptr<TypeMapping> FileListSerializer::Create_ListFileEntry(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(RecordList<FileEntry>), settings,
                       [&] { return file_entry_mapping::GenerateList(settings); });
}

std::shared_ptr<TypeMapping> FileListSerializer::Create_String(const JsonSettings& settings) const {
  return CreateValueMapping(typeid(std::string), "string", settings, StringConverter());
}

std::vector<MemberInfo> FileListSerializer::FileCatalogPropInit(const JsonSettings&) {
  using R = FileCatalog;
  return {generated::SettableMember<R, &R::Catalog, &R::SetCatalog>("Catalog")};
}

std::vector<MemberInfo> FileListSerializer::FileEntryPropInit(const JsonSettings&) {
  return file_entry_mapping::Members();
}

std::vector<ArgumentInfo> FileListSerializer::FileEntryCtorParamInit() {
  return file_entry_mapping::Arguments();
}

}  // namespace Pellmor::TessaryCommon
