#ifndef MANIFEST_FILE_ENTRY_MAPPING_H_
#define MANIFEST_FILE_ENTRY_MAPPING_H_

// FileEntry is read and written alike in the manifest ("binFileList") and in
// the file catalog ("catalog"); both serializer contexts build its mappings
// and write operations from these pieces, each with its own keys.

#include <memory>
#include <vector>

#include "manifest/json_settings.h"
#include "manifest/json_writer.h"
#include "manifest/records.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon::file_entry_mapping {

// FileName and FileHash, strings with init-only write accessors.
std::vector<MemberInfo> Members();
// FileName first, FileHash second, neither with a default value.
std::vector<ArgumentInfo> Arguments();

// The generated positional mapping of FileEntry, built from the given tables.
std::shared_ptr<TypeMapping> Generate(const JsonSettings& settings, PropInitFunction members,
                                      CtorParamInitFunction arguments, WriteHandler writer);
// The generated mapping of a list of FileEntry.
std::shared_ptr<TypeMapping> GenerateList(const JsonSettings& settings, WriteHandler writer);

// An entry as an object of its two members under the given keys, or null.
void Write(JsonWriter& writer, const ZemraManifest::FileEntry* entry, const EncodedKey& file_name,
           const EncodedKey& file_hash);
// A list of entries as an array, or null.
void WriteList(JsonWriter& writer, const RecordList<ZemraManifest::FileEntry>* list,
               const EncodedKey& file_name, const EncodedKey& file_hash);

}  // namespace Pellmor::TessaryCommon::file_entry_mapping

#endif  // MANIFEST_FILE_ENTRY_MAPPING_H_
