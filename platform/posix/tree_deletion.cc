// Deleting a folder tree on posix. The walk holds the folder it empties open
// and names items only relative to it (openat, unlinkat): a folder is opened
// with O_NOFOLLOW | O_DIRECTORY, so a link put in a folder's place is never
// followed but unlinked as a link; a folder on another mount (a mount point,
// a bind mount) is never entered and stays, as a failure, as with
// `rm --one-file-system`. Only the current folder's descriptor is kept: the
// walk climbs back through "..", checked against the folder it came from, so
// neither the tree's depth nor its path length is limited.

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

#include "errors/error.h"
#include "platform/folder_trees.h"
#include "platform/paths.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errno_error.h"
#include "platform/posix/folder_identity.h"
#include "platform/posix/folder_listing.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

using posix::Descriptor;
using posix::ItemStatus;
using posix::OnOneMount;
using posix::StatusAt;
using posix::ThrowErrno;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class PosixTreePrimitives final : public TreePrimitives {
 public:
  std::optional<ItemKind> OpenTop(const std::string& path) override {
    RefuseNul(path);
    std::string top = path;
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    const std::optional<std::string> parent = ParentFolder(PathStyle::kPosix, top);
    if (top.empty() || !parent) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "refusing to delete the root folder '" + path + "'");
    }
    top_path_ = top;
    current_path_ = top;
    top_name_ = std::string(FileNameOf(PathStyle::kPosix, top));
    if (top_name_ == "." || top_name_ == "..") {
      throw errors::Error(errors::ErrorKind::kArgument,
                          "cannot delete '" + path + "': it names no folder of its own");
    }
    top_parent_ = Descriptor(
        ::open(parent->empty() ? "." : parent->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top_parent_.valid()) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      ThrowErrno(errno, "cannot open the folder that holds '" + path + "'");
    }
    const std::optional<ItemStatus> parent_status = StatusAt(top_parent_.get(), "", *parent);
    if (!parent_status) return std::nullopt;

    Descriptor folder(::openat(top_parent_.get(), top_name_.c_str(), kFolderFlags));
    if (!folder.valid()) {
      const int err = errno;
      if (err != ELOOP && err != ENOTDIR && err != ENOENT)
        ThrowErrno(err, "cannot open '" + path + "'");
      const std::optional<ItemStatus> status = StatusAt(top_parent_.get(), top_name_, path);
      if (!status) return std::nullopt;
      top_status_ = *status;
      top_kind_ = status->IsLink() ? ItemKind::kLink : ItemKind::kFile;
      return top_kind_;
    }
    top_status_ = *StatusAt(folder.get(), "", path);
    // A folder on which a file system is mounted is not the top's own folder.
    top_kind_ =
        OnOneMount(top_status_, *parent_status) ? ItemKind::kFolder : ItemKind::kMountedVolume;
    if (top_kind_ == ItemKind::kFolder) {
      entered_.push_back(top_status_.identity);
      current_ = std::move(folder);
    } else {
      mounted_top_ = std::move(folder);
    }
    return top_kind_;
  }

  std::unique_ptr<OpenFolder> TopFolder() override {
    switch (top_kind_) {
      case ItemKind::kFolder: return posix::ReopenFolder(current_.get(), top_path_);
      case ItemKind::kMountedVolume: return posix::ReopenFolder(mounted_top_.get(), top_path_);
      default: return posix::OpenFolderAt(top_parent_.get(), top_name_, top_path_);
    }
  }

  std::vector<FolderItem> List() override {
    std::vector<FolderItem> items;
    ForEachName([&](const std::string& name) {
      const std::optional<ItemStatus> status = Status(current_.get(), name);
      if (!status) return true;  // gone since it was listed
      items.push_back({name, KindOf(*status)});
      return true;
    });
    return items;
  }

  bool Lists(const std::string& name) override {
    bool found = false;
    ForEachName([&](const std::string& listed) {
      found = listed == name;
      return !found;
    });
    return found;
  }

  std::optional<ItemKind> Enter(const std::string& name) override {
    Descriptor folder(::openat(current_.get(), name.c_str(), kFolderFlags));
    if (!folder.valid()) {
      const int err = errno;
      if (err != ELOOP && err != ENOTDIR && err != ENOENT) {
        ThrowErrno(err, "cannot open '" + PathOf(name) + "'");
      }
      // Something else than a folder took its place since it was listed.
      const std::optional<ItemStatus> status = Status(current_.get(), name);
      if (!status) return std::nullopt;
      if (status->IsFolder()) {
        throw errors::Error(
            errors::ErrorKind::kInvalidOperation,
            "cannot delete '" + PathOf(name) + "': it keeps changing while it is deleted");
      }
      return KindOf(*status);
    }
    const std::optional<ItemStatus> status = Status(folder.get(), "", name);
    if (!status) return std::nullopt;
    if (!OnOneMount(*status, top_status_)) return ItemKind::kMountedVolume;
    entered_.push_back(status->identity);
    current_path_ += "/" + name;
    current_ = std::move(folder);
    return ItemKind::kFolder;
  }

  void Leave() override {
    const std::string path = PathOf("");
    Descriptor parent(::openat(current_.get(), "..", kFolderFlags & ~O_NOFOLLOW));
    if (!parent.valid()) ThrowErrno(errno, "cannot open the folder that holds '" + path + "'");
    const std::optional<ItemStatus> status = StatusAt(parent.get(), "", path + "/..");
    if (!status || status->identity != entered_[entered_.size() - 2]) {
      throw errors::Error(errors::ErrorKind::kInvalidOperation,
                          "stopped deleting '" + top_path_ + "': '" + path +
                              "' was moved out of its folder while it was being deleted");
    }
    left_ = entered_.back();
    entered_.pop_back();
    current_path_.resize(current_path_.rfind('/'));
    current_ = std::move(parent);
  }

  Removal Remove(const std::string& name, ItemKind kind) override {
    switch (kind) {
      case ItemKind::kFile:
      case ItemKind::kLink: return Unlink(current_.get(), name, 0);
      case ItemKind::kFolder: return RemoveFolder(current_.get(), name, left_);
      case ItemKind::kMountedVolume: break;
    }
    ThrowMounted(PathOf(name));
  }

  Removal RemoveTop() override {
    switch (top_kind_) {
      case ItemKind::kFolder:
        return RemoveFolder(top_parent_.get(), top_name_, top_status_.identity);
      case ItemKind::kLink: {
        // Unlinked only while it is still the link that was examined.
        const std::optional<ItemStatus> now = Status(top_parent_.get(), top_name_);
        if (!now) return Removal::kGone;
        if (now->identity != top_status_.identity) ThrowReplaced(top_path_);
        return Unlink(top_parent_.get(), top_name_, 0);
      }
      default: break;
    }
    ThrowMounted(top_path_);
  }

  std::string PathOf(const std::string& name) const override {
    return name.empty() ? current_path_ : current_path_ + "/" + name;
  }

 private:
  ItemKind KindOf(const ItemStatus& status) const {
    if (status.IsLink()) return ItemKind::kLink;
    if (!status.IsFolder()) return ItemKind::kFile;
    return OnOneMount(status, top_status_) ? ItemKind::kFolder : ItemKind::kMountedVolume;
  }

  // Calls `visit` with each name of the current folder until it returns
  // false.
  template <class Visit>
  void ForEachName(Visit visit) {
    const std::string path = PathOf("");
    // A descriptor of its own: the listing's position is not the current one's.
    Descriptor fd(::openat(current_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) ThrowErrno(errno, "cannot list '" + path + "'");
    const posix::FolderListing dir = posix::ListingOf(fd);
    if (!dir) ThrowErrno(errno, "cannot list '" + path + "'");
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (entry == nullptr) {
        if (errno != 0) ThrowErrno(errno, "cannot list '" + path + "'");
        return;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!visit(name)) return;
    }
  }

  // The path of `name` in `folder`, which is either the top's parent or the
  // current folder; built only for messages.
  std::string PathIn(int folder, const std::string& name) const {
    return folder == top_parent_.get() ? top_path_ : PathOf(name);
  }

  // StatusAt for the item `name` of `folder` ("" and `described` for the
  // folder itself, as the item `described` of the current one).
  std::optional<ItemStatus> Status(int folder, const std::string& name,
                                   const std::string& described = {}) const {
    int error = 0;
    std::optional<ItemStatus> status = StatusAt(folder, name, error);
    if (error != 0) {
      ThrowErrno(error, "cannot examine '" + PathIn(folder, name.empty() ? described : name) + "'");
    }
    return status;
  }

  Removal Unlink(int folder, const std::string& name, int flags) const {
    if (::unlinkat(folder, name.c_str(), flags) == 0) return Removal::kRemoved;
    if (errno == ENOENT) return Removal::kGone;
    if (flags != 0 && (errno == ENOTEMPTY || errno == EEXIST)) return Removal::kNotEmpty;
    ThrowErrno(errno, "cannot delete '" + PathIn(folder, name) + "'");
  }

  // Removes the emptied folder `name` of `folder`, only while it is still
  // the folder `identity` that the walk emptied.
  Removal RemoveFolder(int folder, const std::string& name, const FolderIdentity& identity) const {
    const std::optional<ItemStatus> now = Status(folder, name);
    if (!now) return Removal::kGone;
    if (now->identity != identity) ThrowReplaced(PathIn(folder, name));
    return Unlink(folder, name, AT_REMOVEDIR);
  }

  [[noreturn]] static void ThrowReplaced(const std::string& path) {
    throw errors::Error(
        errors::ErrorKind::kInvalidOperation,
        "cannot delete '" + path + "': something else took its place while it was deleted");
  }

  [[noreturn]] static void ThrowMounted(const std::string& path) {
    throw errors::Error(errors::ErrorKind::kAccessDenied,
                        "cannot delete '" + path +
                            "': another file system is mounted on it, and the "
                            "deletion does not leave the cache's own");
  }

  std::string top_path_;
  std::string top_name_;
  Descriptor top_parent_;
  ItemStatus top_status_;
  ItemKind top_kind_ = ItemKind::kFolder;
  Descriptor mounted_top_;
  // The folder being emptied, its path (for messages), and the identities of
  // the folders from the top down to it.
  Descriptor current_;
  std::string current_path_;
  std::vector<FolderIdentity> entered_;
  FolderIdentity left_;  // the folder the walk has just climbed out of
};

class PosixFolderTrees final : public FolderTrees {
 public:
  void DeleteFolderTree(const std::string& path, const FolderCheck& check) override {
    PosixTreePrimitives primitives;
    DeleteTree(primitives, path, check);
  }
};

}  // namespace

FolderTrees& SystemFolderTrees() {
  static PosixFolderTrees trees;
  return trees;
}

}  // namespace platform
