#include "launcher/cache_guard.h"

#include "launcher/program.h"
#include "manifest/manifest_reader.h"

namespace launcher {

void CacheGuard::SetUp(Program& program, const std::string& cache_folder) {
  program.cache_catalog_ =
      Pellmor::TessaryCommon::ManifestReader::ReadFileCatalog(cache_folder, program.platform_);
}

}  // namespace launcher
