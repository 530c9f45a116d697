// Package identity on Windows. Everything newer than Windows 7 is bound at
// run time by name: GetCurrentPackageFullName and the Windows Runtime's entry
// points do not exist there, and the program must still load.

#include "platform/package_identity.h"

#include <windows.h>
#include <objbase.h>
#include <roapi.h>
#include <winstring.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "errors/error.h"
#include "platform/system_parts.h"
#include "platform/win32/application_data.h"
#include "platform/win32/binding.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::BindEntryPoint;
using win32::Narrow;

using RtlGetVersionFunction = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
using PackageFullNameFunction = LONG(WINAPI*)(UINT32*, PWSTR);

// The code goes into the message as eight hex digits, as in "... failed (HRESULT 0x80070005)", and
// is also carried as a number.
[[noreturn]] void ThrowHresult(HRESULT result, const std::string& what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  throw errors::Error(errors::ErrorKind::kPlatform, what + " failed (HRESULT " + code + ")",
                      static_cast<std::int64_t>(result));
}

// A zero-filled block from the COM task allocator, which it owns from the
// moment it is allocated.
class TaskMemoryTextBlock final : public TextBlock {
 public:
  // Throws kOutOfMemory when the allocator returns null. The block is zeroed, so text written
  // shorter than the block stays terminated. AllocateTextBlock has already checked that units *
  // sizeof(wchar_t) cannot overflow.
  explicit TaskMemoryTextBlock(std::size_t units)
      : units_(static_cast<wchar_t*>(::CoTaskMemAlloc(units * sizeof(wchar_t)))), size_(units) {
    if (units_ == nullptr) {
      throw errors::Error(
          errors::ErrorKind::kOutOfMemory,
          "cannot allocate a text block of " + std::to_string(units) + " code units");
    }
    std::memset(units_, 0, units * sizeof(wchar_t));
  }
  ~TaskMemoryTextBlock() override {
    // The thread's last error is what the package function left; freeing the
    // block must not change it.
    const DWORD last_error = ::GetLastError();
    ::CoTaskMemFree(units_);
    ::SetLastError(last_error);
  }
  TaskMemoryTextBlock(const TaskMemoryTextBlock&) = delete;
  TaskMemoryTextBlock& operator=(const TaskMemoryTextBlock&) = delete;

  // wchar_t is 16 bits on Windows, so the block can be read as char16_t with the same layout.
  char16_t* Data() override { return reinterpret_cast<char16_t*>(units_); }
  std::size_t Size() const override { return size_; }

 private:
  wchar_t* const units_;
  const std::size_t size_;
};

// The Windows Runtime's entry points, from combase.dll.
struct RuntimeEntryPoints {
  // All four entry points are bound at construction. FolderPath keeps one static instance, so the
  // binding happens once, on the first folder request.
  RuntimeEntryPoints()
      : get_activation_factory(BindEntryPoint<decltype(&::RoGetActivationFactory)>(
            kLibrary, "RoGetActivationFactory")),
        create_string_reference(BindEntryPoint<decltype(&::WindowsCreateStringReference)>(
            kLibrary, "WindowsCreateStringReference")),
        get_string_raw_buffer(BindEntryPoint<decltype(&::WindowsGetStringRawBuffer)>(
            kLibrary, "WindowsGetStringRawBuffer")),
        delete_string(
            BindEntryPoint<decltype(&::WindowsDeleteString)>(kLibrary, "WindowsDeleteString")) {}

  static constexpr const wchar_t* kLibrary = L"combase.dll";
  decltype(&::RoGetActivationFactory) get_activation_factory;
  decltype(&::WindowsCreateStringReference) create_string_reference;
  decltype(&::WindowsGetStringRawBuffer) get_string_raw_buffer;
  decltype(&::WindowsDeleteString) delete_string;
};

// A Windows Runtime string that this side owns, deleted on every path.
class RuntimeString {
 public:
  // Keeps a reference to the entry points, which must outlive the string; FolderPath's static
  // instance does.
  explicit RuntimeString(const RuntimeEntryPoints& runtime) : runtime_(runtime) {}
  ~RuntimeString() {
    if (string_ != nullptr) runtime_.delete_string(string_);
  }
  RuntimeString(const RuntimeString&) = delete;
  RuntimeString& operator=(const RuntimeString&) = delete;

  // The slot that the callee fills. Whatever lands there is deleted by the destructor, including
  // on a throw.
  HSTRING* Address() { return &string_; }
  std::string Text() const {
    UINT32 length = 0;
    const wchar_t* text = runtime_.get_string_raw_buffer(string_, &length);
    return Narrow(text, length);
  }

 private:
  const RuntimeEntryPoints& runtime_;
  HSTRING string_ = nullptr;
};

class Win32PackageIdentity final : public PackageIdentity {
 public:
  // The entry point is bound once. A status of 0 is success; any other status is thrown with its
  // value.
  WindowsVersion SystemVersion() override {
    static const auto get_version =
        BindEntryPoint<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const LONG status = get_version(&info);
    if (status != 0) {
      throw errors::Error(errors::ErrorKind::kPlatform, "cannot get the Windows version", status);
    }
    return {info.dwMajorVersion, info.dwMinorVersion};
  }

  // Null until BindPackageFunction has been called.
  bool PackageFunctionBound() override { return package_function_ != nullptr; }

  void BindPackageFunction() override {
    package_function_ =
        BindEntryPoint<PackageFullNameFunction>(L"kernel32.dll", "GetCurrentPackageFullName");
  }

  std::unique_ptr<TextBlock> AllocateTextBlock(std::size_t units) override {
    // Keeps units * sizeof(wchar_t) from wrapping, as it would for any units above SIZE_MAX / 2.
    if (units > SIZE_MAX / sizeof(wchar_t)) {
      throw errors::Error(errors::ErrorKind::kOutOfMemory,
                          "a text block of " + std::to_string(units) + " code units is too large");
    }
    return std::make_unique<TaskMemoryTextBlock>(units);
  }

  // Throws when the function is not bound. The last error is cleared first, so whatever is read
  // after the call was set by it.
  std::int32_t CallPackageFunction(std::uint32_t* length, TextBlock& block) override {
    if (package_function_ == nullptr) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "GetCurrentPackageFullName is not bound");
    }
    ::SetLastError(0);
    return package_function_(length, reinterpret_cast<PWSTR>(block.Data()));
  }

  std::string LocalCacheFolderPath() override {
    return FolderPath(kApplicationDataLocalCacheFolder, "local cache folder");
  }
  std::string LocalFolderPath() override {
    return FolderPath(kApplicationDataLocalFolder, "local folder");
  }

 private:
  // The class name is passed as a string reference, whose header lives on the stack and points
  // into kClass; size − 1 leaves out the terminator. ReadApplicationDataFolderPath names the step
  // that failed in failed_call, which goes into the message. The path string is deleted whether
  // the read succeeds or throws.
  static std::string FolderPath(ApplicationDataFolder folder, const char* name) {
    static const RuntimeEntryPoints runtime;
    static constexpr wchar_t kClass[] = L"Windows.Storage.ApplicationData";
    HSTRING_HEADER header;
    HSTRING class_id = nullptr;
    const std::string what = std::string("cannot get the application's ") + name + ": ";
    HRESULT result = runtime.create_string_reference(
        kClass, static_cast<UINT32>(std::size(kClass) - 1), &header, &class_id);
    if (FAILED(result)) ThrowHresult(result, what + "WindowsCreateStringReference");

    RuntimeString path(runtime);
    const char* failed_call = nullptr;
    result = ReadApplicationDataFolderPath(runtime.get_activation_factory, class_id, folder,
                                           path.Address(), &failed_call);
    if (FAILED(result)) ThrowHresult(result, what + failed_call);
    return path.Text();
  }

  // The binding of GetCurrentPackageFullName, one per process (this object
  // is): empty until the first call that reaches it.
  PackageFullNameFunction package_function_ = nullptr;
};

}  // namespace

// One instance for the process, so the binding in package_function_ is shared by every caller.
PackageIdentity& SystemPackageIdentity() {
  static Win32PackageIdentity identity;
  return identity;
}

}  // namespace platform
