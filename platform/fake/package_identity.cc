/*
 * Plays the package-name query of Windows through the steps the PackageIdentity interface splits
 * it into: bind the function, allocate a block of UTF-16 units, then call with a length. A call
 * raises until BindPackageFunction has succeeded, and it raises when the length passed is larger
 * than the block. Each block records its own freeing, so a test can check that every allocation is
 * released. The two folder queries either answer their set path or raise an Error that carries the
 * HRESULT for a process without package identity.
 */
#include "platform/fake/package_identity.h"

#include <algorithm>
#include <vector>

#include "errors/error.h"

namespace platform::fake {
namespace {

// GetCurrentPackageFullName's results: the buffer is too small
// (ERROR_INSUFFICIENT_BUFFER), the process has no package identity
// (APPMODEL_ERROR_NO_PACKAGE), and the latter as an HRESULT.
constexpr std::int32_t kInsufficientBuffer = 122;
constexpr std::int32_t kNoPackage = 15700;
// The cast to int32 first keeps the value a negative, signed HRESULT once it is widened to int64.
constexpr std::int64_t kNoPackageHresult = static_cast<std::int32_t>(0x80073D54);

[[noreturn]] void ThrowNoApplicationData(const std::string& folder) {
  throw errors::Error(
      errors::ErrorKind::kPlatform,
      "cannot get the application's " + folder + ": the process has no package identity",
      kNoPackageHresult);
}

// The vector holds `units` zeroed code units. Copying is deleted because a copy would record a
// second FreeTextBlock for one allocation.
class FakeTextBlock final : public TextBlock {
 public:
  FakeTextBlock(CallLog& log, std::size_t units) : log_(log), units_(units) {}
  ~FakeTextBlock() override { log_.Record("FreeTextBlock " + std::to_string(units_.size())); }
  FakeTextBlock(const FakeTextBlock&) = delete;
  FakeTextBlock& operator=(const FakeTextBlock&) = delete;

  char16_t* Data() override { return units_.data(); }
  std::size_t Size() const override { return units_.size(); }

 private:
  CallLog& log_;
  std::vector<char16_t> units_;
};

}  // namespace

void FakePackageIdentity::PlayPackaged(const std::u16string& full_name) {
  // Captures the name by value. Example: for a 3-unit name, `needed` is 4, because the count
  // includes the terminating NUL. A call with length 0 sets length to 4 and returns 122. A second
  // call with length 4 and a 4-unit block copies the three units and the NUL, and returns 0.
  package_function = [full_name](std::uint32_t& length, TextBlock& block) -> std::int32_t {
    const auto needed = static_cast<std::uint32_t>(full_name.size() + 1);
    if (length < needed) {
      length = needed;
      return kInsufficientBuffer;
    }
    std::copy(full_name.begin(), full_name.end(), block.Data());
    block.Data()[full_name.size()] = u'\0';
    length = needed;
    return 0;
  };
}

WindowsVersion FakePackageIdentity::SystemVersion() {
  log_.Record("SystemVersion");
  return windows_version;
}

void FakePackageIdentity::BindPackageFunction() {
  log_.Record("BindPackageFunction");
  // On failure the flag stays false, so PackageFunctionBound still answers false and a later call
  // raises.
  if (!package_function_exported) {
    throw errors::Error(errors::ErrorKind::kEntryPointNotFound,
                        "unable to find an entry point named 'GetCurrentPackageFullName' in DLL "
                        "'kernel32.dll'");
  }
  package_function_bound_ = true;
}

std::unique_ptr<TextBlock> FakePackageIdentity::AllocateTextBlock(std::size_t units) {
  log_.Record("AllocateTextBlock " + std::to_string(units));
  return std::make_unique<FakeTextBlock>(log_, units);
}

std::int32_t FakePackageIdentity::CallPackageFunction(std::uint32_t* length, TextBlock& block) {
  // Recorded before the checks, with the length as it was on entry, so refused calls also show in
  // the log.
  log_.Record("CallPackageFunction " + std::to_string(*length) + " " +
              std::to_string(block.Size()));
  if (!package_function_bound_) {
    throw errors::Error(errors::ErrorKind::kInvalidOperation,
                        "GetCurrentPackageFullName is not bound");
  }
  // The function may write as many code units as the length allows.
  if (*length > block.Size()) {
    throw errors::Error(errors::ErrorKind::kInvalidOperation,
                        "the block is shorter than the length given");
  }
  // With no function set, the answer is 15700 and the length is left unchanged.
  if (!package_function) return kNoPackage;
  return package_function(*length, block);
}

std::string FakePackageIdentity::LocalCacheFolderPath() {
  log_.Record("LocalCacheFolderPath");
  // ThrowNoApplicationData never returns, so the dereference below is reached only when the folder
  // has a value.
  if (!local_cache_folder) ThrowNoApplicationData("local cache folder");
  return *local_cache_folder;
}

std::string FakePackageIdentity::LocalFolderPath() {
  log_.Record("LocalFolderPath");
  if (!local_folder) ThrowNoApplicationData("local folder");
  return *local_folder;
}

}  // namespace platform::fake
