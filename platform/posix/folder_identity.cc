/*
 * Examines items with statx without following a final link, recording device, inode, mount id and
 * type. Folders are held open by O_PATH descriptors, so a parent is reached through ".." relative
 * to the descriptor, not by editing path text. OpenFolderAt and ReopenFolder pair a descriptor
 * with its status in a PosixOpenFolder. IsFileSystemRoot and OpenParent compare that status with
 * the status of the opened "..".
 */
#include "platform/posix/folder_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/posix/errno_error.h"
#include "platform/system_parts.h"

namespace platform::posix {

bool ItemStatus::IsFolder() const { return S_ISDIR(type); }
bool ItemStatus::IsLink() const { return S_ISLNK(type); }

std::optional<ItemStatus> StatusAt(int folder, const std::string& name, int& error) {
  error = 0;
  struct statx st {};
  // AT_EMPTY_PATH lets an empty name examine the descriptor itself, which is how a newly opened
  // folder gets its own status.
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
  if (::statx(folder, name.c_str(), flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &st) != 0) {
    // A missing item, or a non-folder along the way, is simply no item. `error` was reset first,
    // so a success or a plain absence leaves it 0.
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
    return std::nullopt;
  }
  ItemStatus status;
  status.identity.volume = ::makedev(st.stx_dev_major, st.stx_dev_minor);
  status.identity.index = st.stx_ino;
  if (st.stx_mask & STATX_MNT_ID) status.mount_id = st.stx_mnt_id;
  status.type = st.stx_mode & S_IFMT;
  return status;
}

std::optional<ItemStatus> StatusAt(int folder, const std::string& name, const std::string& path) {
  int error = 0;
  std::optional<ItemStatus> status = StatusAt(folder, name, error);
  if (error != 0) ThrowErrno(error, "cannot examine '" + path + "'");
  return status;
}

bool OnOneMount(const ItemStatus& a, const ItemStatus& b) {
  return a.identity.volume == b.identity.volume && a.mount_id == b.mount_id;
}

PosixOpenFolder::PosixOpenFolder(Descriptor folder, const ItemStatus& status, std::string path)
    : folder_(std::move(folder)), status_(status), path_(std::move(path)) {}

std::unique_ptr<PosixOpenFolder> PosixOpenFolder::Dotdot() const {
  const std::string parent_path = path_ + "/..";
  std::unique_ptr<PosixOpenFolder> parent = OpenFolderAt(folder_.get(), "..", parent_path);
  if (!parent) {
    throw errors::Error(errors::ErrorKind::kPathNotFound,
                        "cannot open '" + parent_path + "': it is gone");
  }
  return parent;
}

bool PosixOpenFolder::IsFileSystemRoot() {
  const std::unique_ptr<PosixOpenFolder> parent = Dotdot();
  // "/" is its own parent; a mount's root lies on another mount than its "..".
  return parent->status_.identity == status_.identity || !OnOneMount(parent->status_, status_);
}

std::unique_ptr<OpenFolder> PosixOpenFolder::OpenParent() {
  std::unique_ptr<PosixOpenFolder> parent = Dotdot();
  // At "/" the parent is the folder itself, so null means there is none; a mount point still
  // yields the folder above it.
  if (parent->status_.identity == status_.identity) return nullptr;
  return parent;
}

std::unique_ptr<PosixOpenFolder> OpenFolderAt(int folder, const std::string& name,
                                              const std::string& path) {
  // O_PATH needs no read permission on the folder, and O_DIRECTORY makes a non-folder fail with
  // ENOTDIR, which counts as no folder.
  Descriptor fd(::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    ThrowErrno(errno, "cannot open the folder '" + path + "'");
  }
  const std::optional<ItemStatus> status = StatusAt(fd.get(), "", path);
  // The folder can vanish between openat and statx, and that also gives null.
  if (!status) return nullptr;
  return std::make_unique<PosixOpenFolder>(std::move(fd), *status, path);
}

std::unique_ptr<PosixOpenFolder> ReopenFolder(int fd, const std::string& path) {
  // F_DUPFD_CLOEXEC gives the new object a close-on-exec descriptor of its own and leaves `fd`
  // with its caller.
  Descriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) ThrowErrno(errno, "cannot open the folder '" + path + "' again");
  const std::optional<ItemStatus> status = StatusAt(copy.get(), "", path);
  if (!status)
    throw errors::Error(errors::ErrorKind::kPathNotFound, "cannot examine '" + path + "'");
  return std::make_unique<PosixOpenFolder>(std::move(copy), *status, path);
}

}  // namespace platform::posix

namespace platform {
namespace {

class PosixFolderIdentities final : public FolderIdentities {
 public:
  std::unique_ptr<OpenFolder> OpenFolderAt(const std::string& path) override {
    RefuseNul(path);
    if (path.empty()) return nullptr;
    return posix::OpenFolderAt(AT_FDCWD, path, path);
  }
};

}  // namespace

FolderIdentities& SystemFolderIdentities() {
  static PosixFolderIdentities identities;
  return identities;
}

}  // namespace platform
