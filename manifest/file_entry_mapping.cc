#include "manifest/file_entry_mapping.h"

#include "manifest/generated_members.h"
#include "manifest/records.h"

namespace Pellmor::TessaryCommon::file_entry_mapping {

using FileEntry = ZemraManifest::FileEntry;

std::vector<MemberInfo> Members() {
  return {
      generated::InitOnlyMember<FileEntry, &FileEntry::FileName>("FileName"),
      generated::InitOnlyMember<FileEntry, &FileEntry::FileHash>("FileHash"),
  };
}

std::vector<ArgumentInfo> Arguments() {
  return {
      generated::Argument<OptionalString>("FileName", 0),
      generated::Argument<OptionalString>("FileHash", 1),
  };
}

std::shared_ptr<TypeMapping> Generate(const JsonSettings& settings, PropInitFunction members,
                                      CtorParamInitFunction arguments) {
  return TypeMapping::ForPositionalRecord(
      typeid(FileEntry), "FileEntry", settings,
      &generated::Construct<FileEntry, OptionalString, OptionalString>, members, arguments);
}

std::shared_ptr<TypeMapping> GenerateList(const JsonSettings& settings) {
  return TypeMapping::ForList(typeid(RecordList<FileEntry>), "list of FileEntry", settings,
                              &generated::CreateList<FileEntry>,
                              &generated::AppendElement<FileEntry>, typeid(FileEntry));
}

}  // namespace Pellmor::TessaryCommon::file_entry_mapping
