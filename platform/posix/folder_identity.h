#ifndef PLATFORM_POSIX_FOLDER_IDENTITY_H_
#define PLATFORM_POSIX_FOLDER_IDENTITY_H_

// Folder identity on posix: the device and inode number that statx gives,
// and the mount id, which tells a bind mount from the folder it shows.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/folder_identity.h"
#include "platform/posix/descriptor.h"

namespace platform::posix {

// What statx says about an item, as far as the folder rules need it.
struct ItemStatus {
  FolderIdentity identity;
  std::uint64_t mount_id = 0;  // 0 where the kernel does not tell
  mode_t type = 0;             // the S_IFMT bits of the mode

  bool IsFolder() const;
  bool IsLink() const;
};

// The item `name` in the folder `folder` (a descriptor, or AT_FDCWD), a link
// at its end not followed; "" for `folder` itself. Nothing when there is no
// item; nothing, with `error` set to the errno, when statx fails otherwise.
std::optional<ItemStatus> StatusAt(int folder, const std::string& name, int& error);

// The same, raising an Error naming `path` where `error` would be set.
std::optional<ItemStatus> StatusAt(int folder, const std::string& name, const std::string& path);

// Whether two items lie on one mount: the same device, and the same mount
// where the kernel tells mounts apart (a bind mount shares the device).
bool OnOneMount(const ItemStatus& a, const ItemStatus& b);

// A folder held open by a descriptor (O_PATH suffices).
class PosixOpenFolder final : public OpenFolder {
 public:
  PosixOpenFolder(Descriptor folder, const ItemStatus& status, std::string path);

  FolderIdentity Identity() const override { return status_.identity; }
  bool IsFileSystemRoot() override;
  std::unique_ptr<OpenFolder> OpenParent() override;

 private:
  // The folder's "..", opened, with its status.
  std::unique_ptr<PosixOpenFolder> Dotdot() const;

  Descriptor folder_;
  ItemStatus status_;
  std::string path_;  // for messages
};

// The folder at `name` relative to `folder` (a descriptor, or AT_FDCWD),
// links followed: nothing when there is none (no item, or no folder). `path`
// names it in messages.
std::unique_ptr<PosixOpenFolder> OpenFolderAt(int folder, const std::string& name,
                                              const std::string& path);

// A new descriptor on the folder that `fd` holds open.
std::unique_ptr<PosixOpenFolder> ReopenFolder(int fd, const std::string& path);

}  // namespace platform::posix

#endif  // PLATFORM_POSIX_FOLDER_IDENTITY_H_
