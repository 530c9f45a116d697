/*
 * Move-only owner of a kernel handle. It closes the handle on destruction or move-assignment, and
 * a moved-from object holds null, so each handle is closed once. Both null and
 * INVALID_HANDLE_VALUE count as no handle, since different Win32 calls report failure with
 * different values.
 */
#ifndef PLATFORM_WIN32_HANDLE_H_
#define PLATFORM_WIN32_HANDLE_H_

#include <windows.h>

#include <utility>

namespace platform::win32 {

// Owns a kernel handle (null or INVALID_HANDLE_VALUE for none) and closes it.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Close(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    // Guarding self-move keeps the handle from being closed before it is taken back.
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  void Close() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

  HANDLE handle_ = nullptr;
};

}  // namespace platform::win32

#endif  // PLATFORM_WIN32_HANDLE_H_
