#ifndef PLATFORM_FAKE_FOLDERS_H_
#define PLATFORM_FAKE_FOLDERS_H_

// The folders a system names, as set. Records "BaseFolder", "KnownFolderPath
// <name>" ("KnownFolderPath LocalAppData") and "TemporaryFolder".

#include <map>
#include <optional>
#include <string>

#include "platform/fake/call_log.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace platform::fake {

class FakeFolders final : public Folders {
 public:
  // The folders of a launcher at C:\Play\Title\Launcher\run.exe run by Ann,
  // or at /play/title/Launcher/run on posix.
  explicit FakeFolders(CallLog& log, PathStyle style = PathStyle::kWindows);

  std::string base_folder;
  // A folder left out gives the empty path.
  std::map<KnownFolder, std::string> known_folders;
  // No value: TemporaryFolder() raises.
  std::optional<std::string> temporary_folder;

  std::string BaseFolder() override;
  std::string KnownFolderPath(KnownFolder folder) override;
  std::string TemporaryFolder() override;

 private:
  CallLog& log_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_FOLDERS_H_
