// Deleting a folder tree on posix. Items are examined with lstat and folders
// opened with O_NOFOLLOW, so a symbolic link is removed as a link and never
// followed. A folder on another device is a mount point; it is not entered
// and, unlike on Windows, not unmounted either: it stays, as a failure.

#include "platform/tree_deletion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/platform.h"
#include "platform/posix/errno_error.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

using posix::ThrowErrno;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool IsGone(int err) { return err == ENOENT || err == ENOTDIR; }

ItemKind KindOfStat(const struct stat& st, dev_t folder_device) {
  if (S_ISLNK(st.st_mode)) return ItemKind::kLink;
  if (S_ISDIR(st.st_mode)) {
    return st.st_dev == folder_device ? ItemKind::kFolder : ItemKind::kMountedVolume;
  }
  return ItemKind::kFile;
}

class PosixTreePrimitives final : public TreePrimitives {
 public:
  PathStyle Style() const override { return PathStyle::kPosix; }

  std::optional<ItemKind> KindOf(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (IsGone(errno)) return std::nullopt;
      ThrowErrno(errno, "cannot examine '" + path + "'");
    }
    // The folder the path lies in decides whether this is a mount point.
    struct stat parent {};
    const std::string above = path.substr(0, path.find_last_of('/') + 1);
    if (S_ISDIR(st.st_mode) && ::stat(above.empty() ? "." : above.c_str(), &parent) == 0) {
      return KindOfStat(st, parent.st_dev);
    }
    return KindOfStat(st, st.st_dev);
  }

  std::optional<std::vector<FolderItem>> List(const std::string& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (IsGone(errno)) return std::nullopt;
      ThrowErrno(errno, "cannot list '" + folder + "'");
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
      const int err = errno;
      ::close(fd);
      ThrowErrno(err, "cannot list '" + folder + "'");
    }
    struct stat self {};
    if (::fstat(fd, &self) != 0) ThrowErrno(errno, "cannot examine '" + folder + "'");

    std::vector<FolderItem> items;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        if (errno != 0) ThrowErrno(errno, "cannot list '" + folder + "'");
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // vanished since it was listed
        ThrowErrno(errno, "cannot examine '" + folder + "/" + name + "'");
      }
      items.push_back({name, KindOfStat(st, self.st_dev)});
    }
    return items;
  }

  Removal RemoveFile(const std::string& path) override { return Unlink(path); }
  Removal RemoveLink(const std::string& path) override { return Unlink(path); }

  Removal RemoveFolder(const std::string& path) override {
    if (::rmdir(path.c_str()) == 0) return Removal::kRemoved;
    if (IsGone(errno)) return Removal::kGone;
    if (errno == ENOTEMPTY || errno == EEXIST) return Removal::kNotEmpty;
    ThrowErrno(errno, "cannot delete the folder '" + path + "'");
  }

  void Unmount(const std::string& path) override {
    throw Error(ErrorKind::kAccessDenied,
                "cannot delete '" + path + "': another file system is mounted on it");
  }

 private:
  static Removal Unlink(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return Removal::kRemoved;
    if (IsGone(errno)) return Removal::kGone;
    ThrowErrno(errno, "cannot delete '" + path + "'");
  }
};

class PosixFolderTrees final : public FolderTrees {
 public:
  void DeleteFolderTree(const std::string& path) override {
    PosixTreePrimitives primitives;
    DeleteTree(primitives, path);
  }
};

}  // namespace

FolderTrees& SystemFolderTrees() {
  static PosixFolderTrees trees;
  return trees;
}

}  // namespace platform
