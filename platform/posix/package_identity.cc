// Package identity on posix: the answers of a desktop program on Windows 10,
// which has no package identity and so no application-data folders.

#include "platform/package_identity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

// What GetCurrentPackageFullName returns for a process without package
// identity (APPMODEL_ERROR_NO_PACKAGE), and the same as an HRESULT, which
// the Windows Runtime gives for its application data then.
constexpr std::int32_t kNoPackage = 15700;
constexpr std::int64_t kNoPackageHresult = static_cast<std::int32_t>(0x80073D54);

class HeapTextBlock final : public TextBlock {
 public:
  explicit HeapTextBlock(std::size_t units) : units_(units) {}
  char16_t* Data() override { return units_.data(); }
  std::size_t Size() const override { return units_.size(); }

 private:
  std::vector<char16_t> units_;
};

[[noreturn]] void ThrowNoApplicationData(const std::string& folder) {
  throw errors::Error(
      errors::ErrorKind::kPlatform,
      "cannot get the application's " + folder + ": the process has no package identity",
      kNoPackageHresult);
}

class PosixPackageIdentity final : public PackageIdentity {
 public:
  WindowsVersion SystemVersion() override { return {10, 0}; }

  bool PackageFunctionBound() override { return bound_; }
  void BindPackageFunction() override { bound_ = true; }

  std::unique_ptr<TextBlock> AllocateTextBlock(std::size_t units) override {
    return std::make_unique<HeapTextBlock>(units);
  }

  std::int32_t CallPackageFunction(std::uint32_t* /*length: left as it is*/,
                                   TextBlock& /*block*/) override {
    if (!bound_)
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "the package function is not bound");
    return kNoPackage;
  }

  std::string LocalCacheFolderPath() override { ThrowNoApplicationData("local cache folder"); }
  std::string LocalFolderPath() override { ThrowNoApplicationData("local folder"); }

 private:
  bool bound_ = false;
};

}  // namespace

PackageIdentity& SystemPackageIdentity() {
  static PosixPackageIdentity identity;
  return identity;
}

}  // namespace platform
