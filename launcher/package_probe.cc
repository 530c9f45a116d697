#include "launcher/package_probe.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "errors/error.h"

namespace launcher::AppIdentity {
namespace {

constexpr double kMinorDivisor = 10.0;
// Windows 7; the sum 6 + 1 / 10.0 gives exactly this double, so 6.1 is legacy.
constexpr double kLegacyThreshold = 6.1;
// GetCurrentPackageFullName's result for a process without package identity
// (APPMODEL_ERROR_NO_PACKAGE).
constexpr std::int32_t kNoPackageIdentity = 15700;
constexpr std::int32_t kCapacityForZero = 16;
// The block holds the buffer's capacity, a terminating NUL and one more.
constexpr std::size_t kBlockExtraUnits = 2;

// The text the package function may fill: a capacity in characters and the
// current text.
struct TextBuffer {
  explicit TextBuffer(std::int32_t requested_capacity) {
    if (requested_capacity < 0) {
      throw errors::Error(errors::ErrorKind::kArgument,
                          "the package function left a negative length (" +
                              std::to_string(requested_capacity) + ")");
    }
    capacity = requested_capacity == 0 ? kCapacityForZero : requested_capacity;
  }

  std::size_t capacity;
  std::u16string text;
};

// One call of the package function through the process's binding, which the
// first call to reach it fills (before any block is obtained).
std::int32_t CallThroughBinding(platform::PackageIdentity& identity, std::uint32_t& length,
                                TextBuffer& buffer) {
  if (!identity.PackageFunctionBound()) identity.BindPackageFunction();
  const std::unique_ptr<platform::TextBlock> block =
      identity.AllocateTextBlock(buffer.capacity + kBlockExtraUnits);
  char16_t* const units = block->Data();
  std::copy(buffer.text.begin(), buffer.text.end(), units);
  units[buffer.text.size()] = u'\0';
  const std::int32_t result = identity.CallPackageFunction(&length, *block);
  // The text up to the first NUL, never beyond the block.
  buffer.text.assign(units, std::find(units, units + block->Size(), u'\0'));
  return result;
}

}  // namespace

bool PackageProbe::IsLegacyWindows() const {
  const platform::WindowsVersion version = identity_.SystemVersion();
  const double v =
      static_cast<double>(version.minor) / kMinorDivisor + static_cast<double>(version.major);
  return v <= kLegacyThreshold;
}

bool PackageProbe::IsRunningPackaged() const {
  if (IsLegacyWindows()) return false;
  // Both calls share one length: the second starts from what the first left,
  // the length of the package full name when there is one.
  std::uint32_t length = 0;
  TextBuffer first(0);
  CallThroughBinding(identity_, length, first);  // only learns the length
  TextBuffer second(static_cast<std::int32_t>(length));
  return CallThroughBinding(identity_, length, second) != kNoPackageIdentity;
}

std::string LocalCacheFolderPath(platform::PackageIdentity& identity) {
  return identity.LocalCacheFolderPath();
}

std::string LocalFolderPath(platform::PackageIdentity& identity) {
  return identity.LocalFolderPath();
}

}  // namespace launcher::AppIdentity
