#ifndef MANIFEST_FILE_HASHER_H_
#define MANIFEST_FILE_HASHER_H_

#include <string>

#include "platform/file_system.h"

namespace Pellmor::TessaryCommon {

class FileHasher {
 public:
  // The BLAKE3-256 digest of the file's content as 64 lowercase hexadecimal
  // digits. Raises a errors::Error of its kind on any failure.
  static std::string ComputeFileHash(const std::string& path,
                                     platform::FileSystem& files = platform::SystemFileSystem());
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_FILE_HASHER_H_
