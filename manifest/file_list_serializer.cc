/*
 * Builds the serializer context of the file catalog, a FileCatalog root holding a list of
 * FileEntry records. ResolveMapping picks a creator by type identity, and each creator hands
 * CreateMapping a generated mapping. The write handlers emit JSON using three encoded keys made
 * once with the context's statics. FileEntry's tables and writers come from file_entry_mapping,
 * shared with the manifest context, and are given this context's keys.
 */
#include "manifest/file_list_serializer.h"

#include <string>
#include <utility>

#include "manifest/file_entry_mapping.h"
#include "manifest/generated_members.h"

namespace Pellmor::TessaryCommon {

using FileEntry = ZemraManifest::FileEntry;

namespace {

// Positions in EncodedKeys().
enum Key : std::size_t { kCatalog, kFileName, kFileHash };

}  // namespace

// A function-local static: other threads wait until it has been made.
const SerializerContext::ContextStatics<FileListSerializer>& FileListSerializer::Statics() {
  // Every static accessor below reads through here, so the first call to any of them builds the
  // default instance, the generated settings and the keys.
  static const ContextStatics<FileListSerializer> statics = InitializeContextStatics();
  return statics;
}

SerializerContext::ContextStatics<FileListSerializer>
FileListSerializer::InitializeContextStatics() {
  // The order of these names fixes the Key positions above (kCatalog 0, kFileName 1, kFileHash 2),
  // so the two must change together.
  return MakeContextStatics<FileListSerializer>({"catalog", "fileName", "fileHash"});
}

FileListSerializer& FileListSerializer::DefaultInstance() { return *Statics().default_instance; }

const JsonSettings& FileListSerializer::GeneratedSettings() {
  return *Statics().generated_settings;
}

const std::vector<EncodedKey>& FileListSerializer::EncodedKeys() { return Statics().encoded_keys; }

FileListSerializer::FileListSerializer(std::unique_ptr<JsonSettings> settings,
                                       const JsonSettings& generated)
    : SerializerContext(std::move(settings)), generated_settings_(generated) {}

TypeMapping& FileListSerializer::FileCatalogMapping() {
  return RootMapping(root_mapping_, typeid(FileCatalog));
}

const JsonSettings& FileListSerializer::GetGeneratedSettings() const { return generated_settings_; }

std::shared_ptr<TypeMapping> FileListSerializer::ResolveMapping(TypeIdentity type,
                                                                const JsonSettings& settings) {
  if (type == typeid(FileCatalog)) return Create_FileCatalog(settings);
  if (type == typeid(FileEntry)) return Create_FileEntry(settings);
  if (type == typeid(RecordList<FileEntry>)) return Create_ListFileEntry(settings);
  if (type == typeid(std::string)) return Create_String(settings);
  // Any type other than these four yields null.
  return nullptr;
}

std::shared_ptr<TypeMapping> FileListSerializer::Create_FileCatalog(
    const JsonSettings& settings) const {
  // FileCatalog has a write accessor for Catalog, so its mapping is a settable record: created
  // empty, then set member by member.
  return CreateMapping(typeid(FileCatalog), settings, [&] {
    return TypeMapping::ForSettableRecord(
        typeid(FileCatalog), "FileCatalog", settings, &generated::CreateRecord<FileCatalog>,
        &FileCatalogPropInit, &generated::WriteRecord<FileCatalog, &FileCatalogSerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> FileListSerializer::Create_FileEntry(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(FileEntry), settings, [&] {
    // FileEntry is positional, so its mapping also takes the constructor-argument table.
    return file_entry_mapping::Generate(
        settings, &FileEntryPropInit, &FileEntryCtorParamInit,
        &generated::WriteRecord<FileEntry, &FileEntrySerializeHandler>);
  });
}

std::shared_ptr<TypeMapping> FileListSerializer::Create_ListFileEntry(
    const JsonSettings& settings) const {
  return CreateMapping(typeid(RecordList<FileEntry>), settings, [&] {
    return file_entry_mapping::GenerateList(
        settings, &generated::WriteList<FileEntry, &ListFileEntrySerializeHandler>);
  });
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

void FileListSerializer::FileCatalogSerializeHandler(JsonWriter& writer, const FileCatalog* value) {
  generated::WriteObject(writer, value, [&](const FileCatalog& record) {
    // The key is written alone, and the list handler then writes its value.
    writer.WriteKey(EncodedKeys()[kCatalog]);
    ListFileEntrySerializeHandler(writer, record.Catalog().get());
  });
}

void FileListSerializer::FileEntrySerializeHandler(JsonWriter& writer, const FileEntry* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  // The shared entry writer is handed this context's own "fileName" and "fileHash" keys.
  file_entry_mapping::Write(writer, value, keys[kFileName], keys[kFileHash]);
}

void FileListSerializer::ListFileEntrySerializeHandler(JsonWriter& writer,
                                                       const RecordList<FileEntry>* value) {
  const std::vector<EncodedKey>& keys = EncodedKeys();
  file_entry_mapping::WriteList(writer, value, keys[kFileName], keys[kFileHash]);
}

}  // namespace Pellmor::TessaryCommon
