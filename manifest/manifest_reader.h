#ifndef MANIFEST_MANIFEST_READER_H_
#define MANIFEST_MANIFEST_READER_H_

#include <memory>
#include <string>

#include "manifest/records.h"
#include "platform/file_system.h"

namespace Pellmor::TessaryCommon {

// Reads the two Brotli-compressed JSON documents into records. Every failure
// is raised as a errors::Error of its kind; nothing is caught here.
class ManifestReader {
 public:
  // The game manifest at `path`. Null when the whole document is JSON null.
  static std::shared_ptr<ZemraManifest> ReadManifest(
      const std::string& path, platform::FileSystem& files = platform::SystemFileSystem());

  // The file catalog GameData/FileCatalog.qxfc below `cache_folder`. Null when
  // the whole document is JSON null.
  static std::shared_ptr<FileCatalog> ReadFileCatalog(
      const std::string& cache_folder, platform::FileSystem& files = platform::SystemFileSystem());
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_MANIFEST_READER_H_
