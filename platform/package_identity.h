#ifndef PLATFORM_PACKAGE_IDENTITY_H_
#define PLATFORM_PACKAGE_IDENTITY_H_

// What the launcher needs to tell a packaged application (a process to which
// Windows has given a package identity) from a desktop program, and the
// folders of a packaged application's own data. The decision itself is the
// launcher's (launcher/package_probe.h); this layer only gives the pieces.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The running system's version numbers, as ntdll.dll's RtlGetVersion reports
// them.
struct WindowsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// A zero-filled block of UTF-16 code units from the COM task allocator
// (CoTaskMemAlloc), handed to the package function to write into. Freed
// (CoTaskMemFree) when the object is destroyed, on every path.
class TextBlock {
 public:
  virtual ~TextBlock() = default;
  virtual char16_t* Data() = 0;
  // The block's size in code units.
  virtual std::size_t Size() const = 0;
};

class PackageIdentity {
 public:
  virtual ~PackageIdentity() = default;

  // The running system's major and minor version numbers. Raises an Error
  // when the platform cannot report them.
  virtual WindowsVersion SystemVersion() = 0;

  // The process's binding of the package function, GetCurrentPackageFullName
  // of kernel32.dll: empty when the process starts, filled by
  // BindPackageFunction, then kept until the process ends. The function is
  // never linked when the program is loaded (Windows 7 lacks it).
  virtual bool PackageFunctionBound() = 0;

  // Looks the package function up by name in kernel32.dll and keeps its
  // address in the binding. Raises an Error (entry point not found) naming the
  // entry point and the library when the library has no such entry point.
  virtual void BindPackageFunction() = 0;

  // A zero-filled block of `units` UTF-16 code units. Raises an Error (out of
  // memory) when the allocator cannot give it.
  virtual std::unique_ptr<TextBlock> AllocateTextBlock(std::size_t units) = 0;

  // One call of the bound package function with the address of `length` and
  // `block`, returning its result code unchanged. The thread's last-error
  // value is set to 0 before the call and is left as the function set it.
  // Raises an Error (invalid operation) when the function is not bound.
  virtual std::int32_t CallPackageFunction(std::uint32_t* length, TextBlock& block) = 0;

  // The paths of the current application's local cache folder and of its
  // local folder (Windows.Storage.ApplicationData), exactly as the platform
  // gives them. Raise an Error carrying the failing call's HRESULT as its
  // code; a process without package identity has no such folders.
  virtual std::string LocalCacheFolderPath() = 0;
  virtual std::string LocalFolderPath() = 0;
};

}  // namespace platform

#endif  // PLATFORM_PACKAGE_IDENTITY_H_
