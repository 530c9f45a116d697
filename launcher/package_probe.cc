#include "launcher/package_probe.h"

#include "platform/error.h"

namespace launcher::AppIdentity {
namespace {

[[noreturn]] void ThrowNoApplicationData(const char* folder) {
  throw platform::Error(platform::ErrorKind::kInvalidOperation,
                        std::string("the platform gives no packaged ") + folder);
}

}  // namespace

bool PackageProbe::IsRunningPackaged() const { return false; }

std::string LocalCacheFolderPath(platform::Platform& /*platform*/) {
  ThrowNoApplicationData("local cache folder");
}

std::string LocalFolderPath(platform::Platform& /*platform*/) {
  ThrowNoApplicationData("local folder");
}

}  // namespace launcher::AppIdentity
