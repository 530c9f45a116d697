#ifndef MANIFEST_FILE_LIST_SERIALIZER_H_
#define MANIFEST_FILE_LIST_SERIALIZER_H_

#include <atomic>
#include <memory>
#include <vector>

#include "manifest/json_settings.h"
#include "manifest/json_writer.h"
#include "manifest/records.h"
#include "manifest/serializer_context.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// The serializer context of the cache's file catalog (root FileCatalog).
class FileListSerializer final : public SerializerContext {
 public:
  // The one instance; its settings object is a locked copy of
  // GeneratedSettings() naming the instance as its source of mappings.
  static FileListSerializer& DefaultInstance();
  // The facility's defaults with camel-case keys; never locked or changed.
  static const JsonSettings& GeneratedSettings();
  // The 3 member keys: "catalog", "fileName", "fileHash".
  static const std::vector<EncodedKey>& EncodedKeys();

  // The mapping of FileCatalog, from the instance's settings object.
  TypeMapping& FileCatalogMapping();

  const JsonSettings& GetGeneratedSettings() const override;
  // FileCatalog, FileEntry, the list of FileEntry and string, in this order;
  // null for any other type.
  std::shared_ptr<TypeMapping> ResolveMapping(TypeIdentity type,
                                              const JsonSettings& settings) override;

  std::shared_ptr<TypeMapping> Create_FileCatalog(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_FileEntry(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_ListFileEntry(const JsonSettings& settings) const;
  std::shared_ptr<TypeMapping> Create_String(const JsonSettings& settings) const;

  static std::vector<MemberInfo> FileCatalogPropInit(const JsonSettings& settings);
  static std::vector<MemberInfo> FileEntryPropInit(const JsonSettings& settings);
  static std::vector<ArgumentInfo> FileEntryCtorParamInit();

  // Write operations: each appends exactly one JSON value, null when there
  // is no record or list, every member under its key from EncodedKeys().
  static void FileCatalogSerializeHandler(JsonWriter& writer, const FileCatalog* value);
  static void FileEntrySerializeHandler(JsonWriter& writer, const ZemraManifest::FileEntry* value);
  static void ListFileEntrySerializeHandler(JsonWriter& writer,
                                            const RecordList<ZemraManifest::FileEntry>* value);

 private:
  friend class SerializerContext;  // constructs the default instance

  // Runs once, on the first use of any static member.
  static ContextStatics<FileListSerializer> InitializeContextStatics();
  static const ContextStatics<FileListSerializer>& Statics();

  FileListSerializer(std::unique_ptr<JsonSettings> settings, const JsonSettings& generated);

  std::atomic<TypeMapping*> root_mapping_{nullptr};
  const JsonSettings& generated_settings_;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_FILE_LIST_SERIALIZER_H_
