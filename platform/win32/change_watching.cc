// Change watching on Windows: ReadDirectoryChangesW on the watched folder,
// subtree included, filtered to last-access changes, into an 8192-byte
// buffer, with its completions on the system thread pool (CreateThreadpoolIo,
// Windows Vista and later). Every record of a completion is handled in order,
// and the next read is issued only afterwards, so handler calls never
// overlap. A completion without data means the buffer overflowed: those
// changes are lost and watching goes on. Any other error, an aborted read
// included, ends the watching; Stop aborts the read in progress.
//
// Wine reports changes only for items directly in the watched folder, and
// only for writes, not for reads.

#include "platform/change_watching.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/system_parts.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace platform {
namespace {

using win32::ExtendedPath;
using win32::FullPathName;
using win32::Narrow;
using win32::ThrowWin32Error;
using win32::UniqueHandle;
using win32::Widen;

constexpr DWORD kChangeBufferBytes = 8192;

std::int64_t Int64Of(const LARGE_INTEGER& value) { return value.QuadPart; }

std::int64_t Int64Of(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

UniqueHandle OpenItem(const std::string& path, DWORD access, DWORD flags) {
  return UniqueHandle(::CreateFileW(ExtendedPath(FullPathName(win32::WidePath(path))).c_str(),
                                    access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                    nullptr));
}

// Owns the thread pool's I/O object of a handle and closes it.
struct CloseIo {
  void operator()(PTP_IO io) const { ::CloseThreadpoolIo(io); }
};
using ThreadpoolIo = std::unique_ptr<TP_IO, CloseIo>;

class DirectoryWatch final : public ChangeWatch {
 public:
  DirectoryWatch(const std::string& folder, ChangeHandler handler)
      : folder_(folder),
        handler_(std::move(handler)),
        directory_(OpenItem(folder, FILE_LIST_DIRECTORY, FILE_FLAG_OVERLAPPED)),
        io_(directory_.valid()
                ? ::CreateThreadpoolIo(directory_.get(), &DirectoryWatch::Completed, this, nullptr)
                : nullptr) {
    if (!io_) ThrowWin32Error(::GetLastError(), "cannot watch '" + folder + "'");
    const std::lock_guard lock(mutex_);
    if (!IssueRead()) ThrowWin32Error(::GetLastError(), "cannot watch '" + folder + "'");
  }

  // Stopped before the I/O object and the folder's handle close.
  ~DirectoryWatch() override { Stop(); }

  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  void Stop() override {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      if (reading_) ::CancelIoEx(directory_.get(), &overlapped_);
    }
    // Waits for the aborted read's completion and for a callback in progress.
    ::WaitForThreadpoolIoCallbacks(io_.get(), FALSE);
  }

 private:
  // Under `mutex_`. False, with the error in GetLastError, when the read
  // could not be issued.
  bool IssueRead() {
    ::StartThreadpoolIo(io_.get());
    overlapped_ = OVERLAPPED{};
    if (!::ReadDirectoryChangesW(directory_.get(), buffer_, kChangeBufferBytes, TRUE,
                                 FILE_NOTIFY_CHANGE_LAST_ACCESS, nullptr, &overlapped_, nullptr)) {
      const DWORD error = ::GetLastError();
      ::CancelThreadpoolIo(io_.get());
      ::SetLastError(error);
      return false;
    }
    reading_ = true;
    return true;
  }

  static void CALLBACK Completed(PTP_CALLBACK_INSTANCE, PVOID context, PVOID, ULONG result,
                                 ULONG_PTR bytes, PTP_IO) {
    static_cast<DirectoryWatch*>(context)->OnCompleted(result, bytes);
  }

  // Runs on a pool thread: whatever escapes it ends the process (std::terminate).
  void OnCompleted(ULONG result, ULONG_PTR bytes) noexcept {
    {
      const std::lock_guard lock(mutex_);
      reading_ = false;
      if (stopping_) return;
    }
    const bool overflow = result == ERROR_NOTIFY_ENUM_DIR || (result == NO_ERROR && bytes == 0);
    if (result != NO_ERROR && !overflow) return;  // watching ends
    if (!overflow) HandleRecords(static_cast<std::size_t>(bytes));
    const std::lock_guard lock(mutex_);
    if (!stopping_) IssueRead();  // a failure here ends the watching as well
  }

  void HandleRecords(std::size_t size) {
    for (std::size_t at = 0; at < size;) {
      if (stopping_) return;
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
      if (record->Action == FILE_ACTION_MODIFIED) {
        const std::string relative =
            Narrow(record->FileName, record->FileNameLength / sizeof(wchar_t));
        Deliver({relative, ChangedItemPath(PathStyle::kWindows, folder_, relative)});
      }
      if (record->NextEntryOffset == 0) return;
      at += record->NextEntryOffset;
    }
  }

  void Deliver(const ChangeEvent& event) noexcept { handler_(event); }

  const std::string folder_;
  const ChangeHandler handler_;
  const UniqueHandle directory_;
  // Declared after the handle, so that it closes first.
  const ThreadpoolIo io_;
  std::mutex mutex_;  // orders issuing a read against Stop
  bool reading_ = false;
  std::atomic<bool> stopping_{false};
  OVERLAPPED overlapped_{};
  alignas(DWORD) BYTE buffer_[kChangeBufferBytes];
};

class Win32ChangeWatching final : public ChangeWatching {
 public:
  std::unique_ptr<ChangeWatch> WatchLastAccess(const std::string& folder,
                                               ChangeHandler handler) override {
    return std::make_unique<DirectoryWatch>(folder, std::move(handler));
  }

  // Opened for its attributes only, which reads nothing and conflicts with
  // no other open.
  std::optional<ItemVersion> VersionOf(const std::string& path) override {
    if (path.empty()) return std::nullopt;
    const UniqueHandle item = OpenItem(path, FILE_READ_ATTRIBUTES, 0);
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    if (!item.valid() || !::GetFileInformationByHandle(item.get(), &information) ||
        !::GetFileInformationByHandleEx(item.get(), FileBasicInfo, &basic, sizeof basic)) {
      return std::nullopt;
    }
    ItemVersion version;
    version.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                       ? ItemVersion::Kind::kFolder
                   : ::GetFileType(item.get()) == FILE_TYPE_DISK ? ItemVersion::Kind::kFile
                                                                 : ItemVersion::Kind::kOther;
    version.volume = information.dwVolumeSerialNumber;
    version.index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    version.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    version.write_time = Int64Of(information.ftLastWriteTime);
    version.change_time = Int64Of(basic.ChangeTime);
    return version;
  }
};

}  // namespace

ChangeWatching& SystemChangeWatching() {
  static Win32ChangeWatching watching;
  return watching;
}

}  // namespace platform
