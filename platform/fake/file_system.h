#ifndef PLATFORM_FAKE_FILE_SYSTEM_H_
#define PLATFORM_FAKE_FILE_SYSTEM_H_

// The files of the in-memory tree. Records "OpenForReading <path>",
// "OpenForHashing <path>", "FullPath <path>", "FileExists <path>" and
// "FolderExists <path>".

#include <memory>
#include <string>

#include "platform/fake/call_log.h"
#include "platform/fake/file_tree.h"
#include "platform/file_system.h"

namespace platform::fake {

class FakeFileSystem final : public FileSystem {
 public:
  FakeFileSystem(FakeFileTree& tree, CallLog& log) : tree_(tree), log_(log) {}

  PathStyle Style() const override { return tree_.style(); }
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<InputFile> OpenForHashing(const std::string& path) override;
  std::string FullPath(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;

 private:
  std::unique_ptr<InputFile> Open(const std::string& path);

  FakeFileTree& tree_;
  CallLog& log_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_FILE_SYSTEM_H_
