// The packaged test on the in-memory package identity, which plays every Windows
// version and every answer of the package function.

#include "launcher/package_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/fake/call_log.h"
#include "platform/fake/package_identity.h"
#include "tests/support/error_kind.h"

namespace launcher::AppIdentity {
namespace {

using errors::ErrorKind;
using platform::TextBlock;
using platform::WindowsVersion;
using platform::fake::CallLog;
using platform::fake::FakePackageIdentity;
using testing::support::KindOf;

// What the probe asks of the package function's binding, in order.
std::vector<std::string> PackageCalls(const CallLog& log) {
  return log.CallsNamed(
      {"BindPackageFunction", "AllocateTextBlock", "CallPackageFunction", "FreeTextBlock"});
}

// The calls of one ask that binds first: a block of 18 code units for the
// first call, then one of `second_block` for the second, each freed after
// its call.
std::vector<std::string> OneAsk(bool binds, std::uint32_t length_left, std::size_t second_block) {
  std::vector<std::string> calls;
  if (binds) calls.push_back("BindPackageFunction");
  const std::string second = std::to_string(second_block);
  for (const std::string& call :
       {std::string("AllocateTextBlock 18"), std::string("CallPackageFunction 0 18"),
        std::string("FreeTextBlock 18"), "AllocateTextBlock " + second,
        "CallPackageFunction " + std::to_string(length_left) + " " + second,
        "FreeTextBlock " + second}) {
    calls.push_back(call);
  }
  return calls;
}

TEST(PackageProbeTest, WindowsUpTo61IsLegacyAndNeverBindsTheFunction) {
  struct Case {
    WindowsVersion version;
    bool legacy;
  };
  const Case cases[] = {
      {{5, 1}, true},  {{6, 0}, true},  {{6, 1}, true},
      {{6, 2}, false}, {{6, 3}, false}, {{10, 0}, false},
  };
  for (const Case& c : cases) {
    CallLog log;
    FakePackageIdentity identity(log);
    identity.windows_version = c.version;
    identity.PlayPackaged(u"Vendor.Title_1.0.0.0_x64__8wekyb3d8bbwe");
    const PackageProbe probe(identity);
    const std::string version =
        std::to_string(c.version.major) + "." + std::to_string(c.version.minor);
    EXPECT_EQ(probe.IsLegacyWindows(), c.legacy) << version;
    // A packaged process still counts as desktop on a legacy system.
    EXPECT_EQ(probe.IsRunningPackaged(), !c.legacy) << version;
    EXPECT_EQ(identity.PackageFunctionBound(), !c.legacy) << version;
    if (c.legacy) {
      EXPECT_TRUE(PackageCalls(log).empty()) << version;
    }
  }
}

TEST(PackageProbeTest, OnlyNoPackageIdentityFromTheSecondCallMeansDesktop) {
  struct Case {
    const char* what;
    std::int32_t first_result;
    std::uint32_t length_left;  // by the first call
    std::int32_t second_result;
    bool packaged;
  };
  const Case cases[] = {
      {"desktop", 15700, 0, 15700, false},
      {"packaged", 122, 40, 0, true},
      {"second buffer too small", 122, 40, 122, true},
      {"any other error", 122, 40, 87, true},
      {"a negative error code", 122, 40, -2147024809, true},
      {"the first result is not looked at", 0, 40, 15700, false},
      {"the first result is not looked at", 15700, 0, 0, true},
  };
  for (const Case& c : cases) {
    CallLog log;
    FakePackageIdentity identity(log);
    int call = 0;
    identity.package_function = [&](std::uint32_t& length, TextBlock&) {
      if (++call == 1) {
        length = c.length_left;
        return c.first_result;
      }
      return c.second_result;
    };
    EXPECT_EQ(PackageProbe(identity).IsRunningPackaged(), c.packaged) << c.what;
    // A first call that leaves the length at 0 makes the capacity 16 again.
    const std::size_t second_block = (c.length_left == 0 ? 16 : c.length_left) + 2;
    EXPECT_EQ(PackageCalls(log), OneAsk(true, c.length_left, second_block)) << c.what;
  }
}

TEST(PackageProbeTest, APackagedProcessLearnsTheLengthThenGetsTheName) {
  CallLog log;
  FakePackageIdentity identity(log);
  const std::u16string name = u"Vendor.Title_1.0.0.0_x64__8wekyb3d8bbwe";
  identity.PlayPackaged(name);
  EXPECT_TRUE(PackageProbe(identity).IsRunningPackaged());
  // The first call leaves the length with its NUL; the second block holds
  // that many code units and two more.
  const auto length = static_cast<std::uint32_t>(name.size() + 1);
  EXPECT_EQ(PackageCalls(log), OneAsk(true, length, length + 2));
}

TEST(PackageProbeTest, TheFunctionIsLookedUpOncePerProcess) {
  CallLog log;
  FakePackageIdentity identity(log);
  EXPECT_FALSE(PackageProbe(identity).IsRunningPackaged());
  EXPECT_FALSE(PackageProbe(identity).IsRunningPackaged());
  std::vector<std::string> expected = OneAsk(true, 0, 18);
  const std::vector<std::string> second_ask = OneAsk(false, 0, 18);
  expected.insert(expected.end(), second_ask.begin(), second_ask.end());
  EXPECT_EQ(PackageCalls(log), expected);
  // Each ask reads the version again: nothing is remembered between asks.
  EXPECT_EQ(log.CallsNamed({"SystemVersion"}).size(), 2u);
}

TEST(PackageProbeTest, AMissingEntryPointIsRaisedBeforeAnyBlock) {
  CallLog log;
  FakePackageIdentity identity(log);
  identity.package_function_exported = false;
  try {
    PackageProbe(identity).IsRunningPackaged();
    ADD_FAILURE() << "no error raised";
  } catch (const errors::Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kEntryPointNotFound);
    const std::string message = error.what();
    EXPECT_NE(message.find("GetCurrentPackageFullName"), std::string::npos) << message;
    EXPECT_NE(message.find("kernel32.dll"), std::string::npos) << message;
  }
  EXPECT_EQ(PackageCalls(log), std::vector<std::string>{"BindPackageFunction"});
  EXPECT_FALSE(identity.PackageFunctionBound());
}

TEST(PackageProbeTest, TheBlockIsFreedWhenTheCallFails) {
  CallLog log;
  FakePackageIdentity identity(log);
  identity.package_function = [](std::uint32_t&, TextBlock&) -> std::int32_t {
    throw errors::Error(ErrorKind::kPlatform, "the call failed");
  };
  EXPECT_EQ(KindOf([&] { PackageProbe(identity).IsRunningPackaged(); }), ErrorKind::kPlatform);
  const std::vector<std::string> expected = {"BindPackageFunction", "AllocateTextBlock 18",
                                             "CallPackageFunction 0 18", "FreeTextBlock 18"};
  EXPECT_EQ(PackageCalls(log), expected);
}

TEST(PackageProbeTest, ALengthBeyondTheSignedRangeIsRefused) {
  CallLog log;
  FakePackageIdentity identity(log);
  identity.package_function = [](std::uint32_t& length, TextBlock&) {
    length = 0x80000000u;
    return 122;
  };
  EXPECT_EQ(KindOf([&] { PackageProbe(identity).IsRunningPackaged(); }), ErrorKind::kArgument);
  EXPECT_EQ(log.CallsNamed({"AllocateTextBlock"}).size(), 1u);
}

}  // namespace
}  // namespace launcher::AppIdentity
