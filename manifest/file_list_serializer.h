/*
 * Declares the serializer context of the file catalog on top of DocumentContext, which is
 * parameterised by the context itself, its root type FileCatalog and the other types it maps. The
 * Create_, PropInit, CtorParamInit and SerializeHandler members are named entry points for one
 * type each, and they forward to the base's templates.
 */
#ifndef MANIFEST_FILE_LIST_SERIALIZER_H_
#define MANIFEST_FILE_LIST_SERIALIZER_H_

#include <memory>
#include <string>
#include <vector>

#include "manifest/json_settings.h"
#include "manifest/json_writer.h"
#include "manifest/records.h"
#include "manifest/serializer_context.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon {

// The serializer context of the cache's file catalog (root FileCatalog). Its
// 3 EncodedKeys: "catalog", "fileName", "fileHash".
class FileListSerializer final
    : public DocumentContext<FileListSerializer, FileCatalog, ZemraManifest::FileEntry,
                             RecordList<ZemraManifest::FileEntry>, std::string> {
 public:
  using FileEntry = ZemraManifest::FileEntry;

  // The mapping of FileCatalog, from the instance's settings object.
  TypeMapping& FileCatalogMapping() { return RootMappingOf<FileCatalog>(); }

  std::shared_ptr<TypeMapping> Create_FileCatalog(const JsonSettings& s) const {
    return Create<FileCatalog>(s);
  }
  std::shared_ptr<TypeMapping> Create_FileEntry(const JsonSettings& s) const {
    return Create<FileEntry>(s);
  }
  std::shared_ptr<TypeMapping> Create_ListFileEntry(const JsonSettings& s) const {
    return Create<RecordList<FileEntry>>(s);
  }
  std::shared_ptr<TypeMapping> Create_String(const JsonSettings& s) const {
    return Create<std::string>(s);
  }

  static std::vector<MemberInfo> FileCatalogPropInit(const JsonSettings& s) {
    return PropInit<FileCatalog>(s);
  }
  static std::vector<MemberInfo> FileEntryPropInit(const JsonSettings& s) {
    return PropInit<FileEntry>(s);
  }
  // Only FileEntry gets an argument-table entry point, as it is the record built through its
  // constructor.
  static std::vector<ArgumentInfo> FileEntryCtorParamInit() { return CtorParamInit<FileEntry>(); }

  static void FileCatalogSerializeHandler(JsonWriter& w, const FileCatalog* v) {
    SerializeHandler(w, v);
  }
  static void FileEntrySerializeHandler(JsonWriter& w, const FileEntry* v) {
    SerializeHandler(w, v);
  }
  static void ListFileEntrySerializeHandler(JsonWriter& w, const RecordList<FileEntry>* v) {
    SerializeHandler(w, v);
  }

 private:
  // The base makes the default instance, so it needs access to the inherited constructors, which
  // are private here.
  friend DocumentContext;  // makes the default instance
  using DocumentContext::DocumentContext;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_FILE_LIST_SERIALIZER_H_
