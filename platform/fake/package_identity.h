#ifndef PLATFORM_FAKE_PACKAGE_IDENTITY_H_
#define PLATFORM_FAKE_PACKAGE_IDENTITY_H_

// A system that plays every Windows version and every answer of the package
// function. Records "SystemVersion", "BindPackageFunction",
// "AllocateTextBlock <units>", "CallPackageFunction <length> <units>" (the
// length on entry and the block's size), "FreeTextBlock <units>",
// "LocalCacheFolderPath" and "LocalFolderPath".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/fake/call_log.h"
#include "platform/package_identity.h"

namespace platform::fake {

class FakePackageIdentity final : public PackageIdentity {
 public:
  // A desktop program on Windows 10.
  explicit FakePackageIdentity(CallLog& log) : log_(log) {}

  WindowsVersion windows_version{10, 0};
  // False: kernel32.dll has no GetCurrentPackageFullName to bind.
  bool package_function_exported = true;
  // The package function: gets the length and the block, may change both,
  // and returns the result code. By default it answers as for a process
  // without package identity (15700) and leaves the length alone.
  std::function<std::int32_t(std::uint32_t& length, TextBlock& block)> package_function;
  // The application's folders; no value: the query raises an Error carrying
  // the HRESULT of a process without package identity.
  std::optional<std::string> local_cache_folder;
  std::optional<std::string> local_folder;
  // Plays a packaged process whose package full name is `full_name`: the
  // function answers as Windows does (122 and the needed length for a short
  // buffer, else the name and 0).
  void PlayPackaged(const std::u16string& full_name);

  WindowsVersion SystemVersion() override;
  bool PackageFunctionBound() override { return package_function_bound_; }
  void BindPackageFunction() override;
  std::unique_ptr<TextBlock> AllocateTextBlock(std::size_t units) override;
  std::int32_t CallPackageFunction(std::uint32_t* length, TextBlock& block) override;
  std::string LocalCacheFolderPath() override;
  std::string LocalFolderPath() override;

 private:
  CallLog& log_;
  bool package_function_bound_ = false;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_PACKAGE_IDENTITY_H_
