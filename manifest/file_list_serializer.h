#ifndef MANIFEST_FILE_LIST_SERIALIZER_H_
#define MANIFEST_FILE_LIST_SERIALIZER_H_

#include <atomic>
#include <memory>
#include <vector>

#include "manifest/json_settings.h"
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

  // The mapping of FileCatalog, from the instance's settings object.
  TypeMapping& FileCatalogMapping();

  const JsonSettings& GetGeneratedSettings() const override;
  TypeMapping* MappingFor(TypeIdentity type) const override;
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

 private:
  struct ContextStatics;
  static const ContextStatics& Statics();
  static ContextStatics InitializeContextStatics();

  FileListSerializer(std::unique_ptr<JsonSettings> settings, const JsonSettings& generated);

  std::atomic<TypeMapping*> root_mapping_{nullptr};
  const JsonSettings& generated_settings_;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_FILE_LIST_SERIALIZER_H_
