#include "platform/tree_deletion.h"

#include <exception>

#include "platform/error.h"

namespace platform {
namespace {

class Walk {
 public:
  explicit Walk(TreePrimitives& primitives) : primitives_(primitives) {}

  // Removes the item at `path` of kind `kind`. Returns false when something
  // below it or the item itself could not be removed (the failure is kept).
  bool Remove(const std::string& path, ItemKind kind) {
    try {
      switch (kind) {
        case ItemKind::kFile: primitives_.RemoveFile(path); return true;
        case ItemKind::kLink: primitives_.RemoveLink(path); return true;
        case ItemKind::kMountedVolume:
          primitives_.Unmount(path);
          return RemoveEmptied(path, /*content_removed=*/true);
        case ItemKind::kFolder: return RemoveEmptied(path, Empty(path));
      }
    } catch (const Error&) {
      Keep(std::current_exception());
    }
    return false;
  }

  // Raises the first failure, if there was one.
  void Finish() const {
    if (first_failure_) std::rethrow_exception(first_failure_);
  }

 private:
  // Removes every item of `folder`; false when some item stayed.
  bool Empty(const std::string& folder) {
    std::optional<std::vector<FolderItem>> items;
    try {
      items = primitives_.List(folder);
    } catch (const Error&) {
      Keep(std::current_exception());
      return false;
    }
    bool all_removed = true;
    if (items) {
      for (const FolderItem& item : *items) {
        const std::string path = JoinPath(primitives_.Style(), folder, item.name);
        all_removed = Remove(path, item.kind) && all_removed;
      }
    }
    return all_removed;
  }

  bool RemoveEmptied(const std::string& folder, bool content_removed) {
    const Removal removal = primitives_.RemoveFolder(folder);
    if (removal != Removal::kNotEmpty) return content_removed;
    if (content_removed) return true;  // items held open elsewhere go when released
    return false;                      // the failure below it is already kept
  }

  void Keep(std::exception_ptr failure) {
    if (!first_failure_) first_failure_ = std::move(failure);
  }

  TreePrimitives& primitives_;
  std::exception_ptr first_failure_;
};

}  // namespace

void DeleteTree(TreePrimitives& primitives, const std::string& full_path) {
  // "C:\Cache\" names the folder itself, not what a link there points to.
  std::string path = full_path;
  const PathStyle style = primitives.Style();
  while (path.size() > RootLength(style, path) && IsSeparator(style, path.back())) path.pop_back();
  const std::optional<ItemKind> kind = primitives.KindOf(path);
  if (!kind) {
    throw Error(ErrorKind::kPathNotFound,
                "cannot delete '" + path + "': the folder does not exist");
  }
  if (*kind == ItemKind::kFile) {
    throw Error(ErrorKind::kPathNotFound, "cannot delete '" + path + "': it is not a folder");
  }
  Walk walk(primitives);
  walk.Remove(path, *kind);
  walk.Finish();
}

}  // namespace platform
