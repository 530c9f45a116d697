/*
 * Supplies the FileEntry pieces that more than one serializer context shares: its member and
 * construction-argument tables, its positional record and list mappings, and writers that put out
 * an entry or a list under keys the caller passes. FileEntry is built by a constructor taking its
 * two strings, so its members take no writes afterwards.
 */
#include "manifest/file_entry_mapping.h"

#include "manifest/generated_members.h"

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
                                      CtorParamInitFunction arguments, WriteHandler writer) {
  // Construct receives the argument values in table order, FileName then FileHash, matching
  // positions 0 and 1 in Arguments.
  return TypeMapping::ForPositionalRecord(
      typeid(FileEntry), "FileEntry", settings,
      &generated::Construct<FileEntry, OptionalString, OptionalString>, members, arguments, writer);
}

std::shared_ptr<TypeMapping> GenerateList(const JsonSettings& settings, WriteHandler writer) {
  return TypeMapping::ForList(typeid(RecordList<FileEntry>), "list of FileEntry", settings,
                              &generated::CreateList<FileEntry>,
                              &generated::AppendElement<FileEntry>, typeid(FileEntry), writer);
}

void Write(JsonWriter& writer, const FileEntry* entry, const EncodedKey& file_name,
           const EncodedKey& file_hash) {
  generated::WriteObject(writer, entry, [&](const FileEntry& record) {
    writer.WriteString(file_name, record.FileName());
    writer.WriteString(file_hash, record.FileHash());
  });
}

void WriteList(JsonWriter& writer, const RecordList<FileEntry>* list, const EncodedKey& file_name,
               const EncodedKey& file_hash) {
  // Each element goes through Write with the same two keys, so entries inside a list come out the
  // same as single entries.
  generated::WriteElements(writer, list, [&](JsonWriter& out, const FileEntry* entry) {
    Write(out, entry, file_name, file_hash);
  });
}

}  // namespace Pellmor::TessaryCommon::file_entry_mapping
