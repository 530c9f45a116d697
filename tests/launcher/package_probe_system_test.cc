// The packaged test on the real platform, in a test process, which is a
// desktop program. Its registration names the Windows version that the system
// plays in EXPECTED_WINDOWS_VERSION: Wine's default prefix plays Windows 7
// (6.1), a prefix set to Windows 10 plays 10.0, and posix answers as a
// desktop program on Windows 10 does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "launcher/package_probe.h"
#include "platform/platform.h"

namespace launcher::AppIdentity {
namespace {

TEST(PackageProbeOnTheSystemTest, ADesktopProcessIsNotPackaged) {
  const char* expected = std::getenv("EXPECTED_WINDOWS_VERSION");
  ASSERT_NE(expected, nullptr) << "EXPECTED_WINDOWS_VERSION is not set";
  const bool legacy = std::string(expected) == "6.1";
  ASSERT_TRUE(legacy || std::string(expected) == "10.0") << expected;

  const platform::Platform& system = platform::SystemPlatform();
  const platform::WindowsVersion version = system.package_identity.SystemVersion();
  ASSERT_EQ(std::to_string(version.major) + "." + std::to_string(version.minor), expected);
  EXPECT_EQ(PackageProbe(system.package_identity).IsLegacyWindows(), legacy);

  // Windows 7 never binds the function; Windows 10 binds it at the first ask
  // and answers "no package identity" to both asks.
  EXPECT_FALSE(system.package_identity.PackageFunctionBound());
  for (int ask = 1; ask <= 2; ++ask) {
    EXPECT_FALSE(PackageProbe(system.package_identity).IsRunningPackaged()) << "ask " << ask;
    EXPECT_EQ(system.package_identity.PackageFunctionBound(), !legacy) << "ask " << ask;
  }
}

}  // namespace
}  // namespace launcher::AppIdentity
