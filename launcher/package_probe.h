#ifndef LAUNCHER_PACKAGE_PROBE_H_
#define LAUNCHER_PACKAGE_PROBE_H_

// Whether the launcher runs as a packaged application, and the folders a
// packaged launcher takes from its application data.

#include <string>

#include "platform/platform.h"

namespace launcher::AppIdentity {

class PackageProbe {
 public:
  explicit PackageProbe(platform::Platform& platform) : platform_(platform) {}

  // True when the process has a package identity. The platform layer cannot
  // tell yet, so every launcher counts as a desktop program.
  bool IsRunningPackaged() const;

 private:
  [[maybe_unused]] platform::Platform& platform_;
};

// The path of the packaged application's local cache folder and of its local
// folder. Asked only when IsRunningPackaged() is true; raise an Error when
// the platform cannot give them.
std::string LocalCacheFolderPath(platform::Platform& platform);
std::string LocalFolderPath(platform::Platform& platform);

}  // namespace launcher::AppIdentity

#endif  // LAUNCHER_PACKAGE_PROBE_H_
