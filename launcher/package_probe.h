#ifndef LAUNCHER_PACKAGE_PROBE_H_
#define LAUNCHER_PACKAGE_PROBE_H_

// Whether the launcher runs as a packaged application (a process to which
// Windows has given a package identity), and the folders a packaged launcher
// takes from its application data.

#include <string>

#include "platform/package_identity.h"

namespace launcher::AppIdentity {

// Holds no state of its own: every answer is worked out anew, and every
// instance gives the same answers. The package function's binding belongs to
// the process (the platform), not to a probe.
class PackageProbe {
 public:
  explicit PackageProbe(platform::PackageIdentity& identity) : identity_(identity) {}

  // True when the process counts as packaged: on Windows newer than 6.1, the
  // second of two calls of GetCurrentPackageFullName returns anything but
  // "no package identity" (15700). Raises the platform's Error when the
  // version cannot be read, the function cannot be bound or a block cannot
  // be allocated.
  bool IsRunningPackaged() const;

  // True on Windows 6.1 (Windows 7) and older, which have no package
  // identity and no package function.
  bool IsLegacyWindows() const;

 private:
  platform::PackageIdentity& identity_;
};

// The path of the packaged application's local cache folder and of its local
// folder. Asked only when IsRunningPackaged() is true; raise an Error when
// the platform cannot give them.
std::string LocalCacheFolderPath(platform::PackageIdentity& identity);
std::string LocalFolderPath(platform::PackageIdentity& identity);

}  // namespace launcher::AppIdentity

#endif  // LAUNCHER_PACKAGE_PROBE_H_
