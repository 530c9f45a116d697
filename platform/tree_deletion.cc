#include "platform/tree_deletion.h"

#include <exception>
#include <utility>

#include "errors/error.h"

namespace platform {
namespace {

// One folder being emptied: its name in the folder above and what is left
// of its listing. The folders from the top down to the current one form an
// explicit stack, so a deep tree costs memory, never call stack.
struct Frame {
  std::string name;
  std::vector<FolderItem> items;
  std::size_t next = 0;
  bool all_removed = true;
};

class Walk {
 public:
  explicit Walk(TreePrimitives& primitives) : primitives_(primitives) {}

  // Empties the current folder (the top) and everything below it, then
  // removes the top.
  void EmptyAndRemoveTop() {
    std::vector<Frame> stack;
    stack.push_back(Frame{"", ListCurrent()});
    stack.back().all_removed = listed_;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.items.size()) {
        const FolderItem item = frame.items[frame.next++];
        if (item.kind != ItemKind::kFolder) {
          frame.all_removed = RemoveItem(item.name, item.kind) && frame.all_removed;
          continue;
        }
        std::optional<Frame> entered = EnterFolder(item.name, frame.all_removed);
        if (entered) stack.push_back(std::move(*entered));
        continue;
      }
      // Every item of the frame's folder has had its turn.
      const Frame done = std::move(frame);
      stack.pop_back();
      if (stack.empty()) {
        RemoveTop(done.all_removed);
        return;
      }
      try {
        primitives_.Leave();
      } catch (const errors::Error&) {
        // Where the walk would climb to is no longer the folder it came
        // from: nothing more is removed.
        Keep(std::current_exception());
        return;
      }
      stack.back().all_removed =
          RemoveFolder(done.name, ItemKind::kFolder, done.all_removed) && stack.back().all_removed;
    }
  }

  // Removes the top when it is a link or mounted volume; never enters it.
  void RemoveTopItem() { RemoveTop(/*content_removed=*/true); }

  // Raises the first failure, if there was one.
  void Finish() const {
    if (first_failure_) std::rethrow_exception(first_failure_);
  }

 private:
  std::vector<FolderItem> ListCurrent() {
    listed_ = true;
    try {
      return primitives_.List();
    } catch (const errors::Error&) {
      Keep(std::current_exception());
      listed_ = false;
      return {};
    }
  }

  // Enters the folder `name` of the current folder and returns its frame;
  // nothing when it was not entered (it went, became something else, or
  // failed: `parent_all_removed` then tells whether it is gone).
  std::optional<Frame> EnterFolder(const std::string& name, bool& parent_all_removed) {
    std::optional<ItemKind> now;
    try {
      now = primitives_.Enter(name);
    } catch (const errors::Error&) {
      Keep(std::current_exception());
      parent_all_removed = false;
      return std::nullopt;
    }
    if (!now) {
      parent_all_removed = Vanished(name) && parent_all_removed;
      return std::nullopt;
    }
    if (*now != ItemKind::kFolder) {
      parent_all_removed = RemoveItem(name, *now) && parent_all_removed;
      return std::nullopt;
    }
    Frame frame{name, ListCurrent()};
    frame.all_removed = listed_;
    return frame;
  }

  // Removes a file, link or mounted volume; false when it stays.
  bool RemoveItem(const std::string& name, ItemKind kind) {
    if (kind == ItemKind::kMountedVolume) return RemoveFolder(name, kind, true);
    try {
      if (primitives_.Remove(name, kind) == Removal::kGone) return Vanished(name);
      return true;
    } catch (const errors::Error&) {
      Keep(std::current_exception());
      return false;
    }
  }

  // Removes a folder whose content is gone when `content_removed` is true;
  // false when it stays.
  bool RemoveFolder(const std::string& name, ItemKind kind, bool content_removed) {
    try {
      switch (primitives_.Remove(name, kind)) {
        case Removal::kRemoved: return true;
        case Removal::kGone: return Vanished(name) && content_removed;
        // Items that other processes hold open go when they are released;
        // an item that stayed has its failure kept already.
        case Removal::kNotEmpty: return content_removed;
      }
    } catch (const errors::Error&) {
      Keep(std::current_exception());
    }
    return false;
  }

  void RemoveTop(bool content_removed) {
    try {
      const Removal removal = primitives_.RemoveTop();
      if (removal == Removal::kNotEmpty && !content_removed) return;  // failure already kept
    } catch (const errors::Error&) {
      Keep(std::current_exception());
    }
  }

  // An item was not there when the walk came to it. Gone meanwhile is fine;
  // but when the folder still lists it, the system merely could not find the
  // name it listed, and the item stays.
  bool Vanished(const std::string& name) {
    try {
      if (!primitives_.Lists(name)) return true;
    } catch (const errors::Error&) {
      Keep(std::current_exception());
      return false;
    }
    Keep(std::make_exception_ptr(
        errors::Error(errors::ErrorKind::kFileNotFound,
                      "cannot delete '" + primitives_.PathOf(name) +
                          "': the system reports it missing while its folder still lists it")));
    return false;
  }

  // Keeps the first failure, as it was raised (an Error of any subclass).
  void Keep(std::exception_ptr failure) {
    if (!first_failure_) first_failure_ = std::move(failure);
  }

  TreePrimitives& primitives_;
  std::exception_ptr first_failure_;
  bool listed_ = true;  // whether the last ListCurrent succeeded
};

}  // namespace

void DeleteTree(TreePrimitives& primitives, const std::string& path, const FolderCheck& check) {
  const std::optional<ItemKind> top = primitives.OpenTop(path);
  if (!top) {
    throw errors::Error(errors::ErrorKind::kPathNotFound,
                        "cannot delete '" + path + "': the folder does not exist");
  }
  if (*top == ItemKind::kFile) {
    throw errors::Error(errors::ErrorKind::kPathNotFound,
                        "cannot delete '" + path + "': it is not a folder");
  }
  if (check) {
    const std::unique_ptr<OpenFolder> folder = primitives.TopFolder();
    if (!folder) {
      throw errors::Error(errors::ErrorKind::kPathNotFound,
                          "cannot delete '" + path + "': the link there leads to no folder");
    }
    check(*folder);
  }
  Walk walk(primitives);
  if (*top == ItemKind::kFolder) {
    walk.EmptyAndRemoveTop();
  } else {
    walk.RemoveTopItem();
  }
  walk.Finish();
}

}  // namespace platform
