// The posix file system. Windows share modes have no direct equivalent here;
// they are modelled with advisory flock() locks: every open of the system's
// own reads and lets others only read, so it takes a shared lock, and a
// program that writes is one that holds an exclusive lock. That gives the
// conflicts of Windows among programs that take such locks.

#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errno_error.h"

namespace platform {
namespace {

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The open's own cases; every other errno maps as everywhere in the layer.
[[noreturn]] void ThrowOpenError(int err, const std::string& path) {
  const std::string what = "cannot open '" + path + "'";
  switch (err) {
    case ENOENT:
      // Windows tells a missing file from a missing folder on the way.
      if (!IsFolder(ParentOf(path))) {
        throw errors::Error(errors::ErrorKind::kPathNotFound, what + ": " + posix::ErrnoText(err),
                            err);
      }
      break;
    case EISDIR:
      throw errors::Error(errors::ErrorKind::kAccessDenied, what + ": " + posix::ErrnoText(err),
                          err);
    case EWOULDBLOCK:
      throw errors::Error(errors::ErrorKind::kSharingViolation,
                          what + ": the file is in use by another open", err);
    default: break;
  }
  posix::ThrowErrno(err, what);
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(posix::Descriptor fd, std::string path)
      : fd_(std::move(fd)), path_(std::move(path)) {}

  std::size_t Read(std::uint8_t* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) posix::ThrowErrno(errno, "cannot read '" + path_ + "'");
    }
  }

 private:
  const posix::Descriptor fd_;
  const std::string path_;
};

// Opens `path` for reading under a shared lock.
std::unique_ptr<InputFile> OpenShared(const std::string& path) {
  posix::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) ThrowOpenError(errno, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowOpenError(errno, path);
  if (S_ISDIR(st.st_mode)) ThrowOpenError(EISDIR, path);
  while (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
    if (errno != EINTR) ThrowOpenError(errno, path);
  }
  return std::make_unique<PosixInputFile>(std::move(fd), path);
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) posix::ThrowErrno(errno, "cannot get the current folder");
    buffer.resize(buffer.size() * 2);
  }
}

class PosixFileSystem final : public FileSystem {
 public:
  PathStyle Style() const override { return PathStyle::kPosix; }

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    RefuseNul(path);
    return OpenShared(path);
  }

  std::unique_ptr<InputFile> OpenForHashing(const std::string& path) override {
    return OpenShared(FullPath(path));
  }

  // Lexical, like GetFullPathNameW: relative paths count from the current
  // folder, "." and ".." segments and repeated separators are resolved, links
  // are not followed. A trailing separator is kept.
  std::string FullPath(const std::string& path) override {
    RefuseNul(path);
    if (path.empty()) throw errors::Error(errors::ErrorKind::kArgument, "the path is empty");
    const std::string absolute = path[0] == '/' ? path : CurrentFolder() + "/" + path;
    return CollapseDots(PathStyle::kPosix, absolute);
  }

  bool FileExists(const std::string& path) override {
    RefuseNul(path);
    if (path.empty() || path.back() == '/') return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  bool FolderExists(const std::string& path) override {
    RefuseNul(path);
    return !path.empty() && IsFolder(path);
  }
};

}  // namespace

PathStyle HostPathStyle() { return PathStyle::kPosix; }

FileSystem& SystemFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace platform
