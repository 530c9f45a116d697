/*
 * Fakes change watching over the in-memory tree. WatchLastAccess records the call, keeps one
 * folder and handler as the current watch and returns a FakeWatch. That watch's Stop runs at most
 * once, also on destruction, and clears the current watch. A test calls RaiseChange to run the
 * handler synchronously on its own thread. VersionOf builds a version from the tree's item.
 */
#include "platform/fake/change_watching.h"

#include <utility>

#include "platform/paths.h"

namespace platform::fake {

class FakeWatch final : public ChangeWatch {
 public:
  explicit FakeWatch(FakeChangeWatching& watching) : watching_(watching) {}
  ~FakeWatch() override { Stop(); }
  FakeWatch(const FakeWatch&) = delete;
  FakeWatch& operator=(const FakeWatch&) = delete;

  void Stop() override {
    if (stopped_) return;
    stopped_ = true;
    watching_.log_.Record("StopWatching");
    watching_.watch_.reset();
  }

 private:
  FakeChangeWatching& watching_;
  bool stopped_ = false;
};

std::unique_ptr<ChangeWatch> FakeChangeWatching::WatchLastAccess(const std::string& folder,
                                                                 ChangeHandler handler) {
  log_.Record("WatchLastAccess " + folder);
  // The call is recorded before the checks, so a refused or failing call still shows in the log.
  RefuseNul(folder);
  if (watch_failure) throw *watch_failure;
  // A new watch replaces any current one.
  watch_ = Watch{folder, std::move(handler)};
  return std::make_unique<FakeWatch>(*this);
}

bool FakeChangeWatching::RaiseChange(const std::string& relative_path) {
  if (!watch_) return false;
  // A copy: the handler may stop the watch.
  const Watch watch = *watch_;
  // The full path is joined the way the platform joins it, from the folder as it was given.
  watch.handler({relative_path, ChangedItemPath(tree_.style(), watch.folder, relative_path)});
  return true;
}

std::optional<ItemVersion> FakeChangeWatching::VersionOf(const std::string& path) {
  log_.Record("VersionOf " + path);
  RefuseNul(path);
  const FakeFileTree::Item* item = tree_.Find(path);
  if (item == nullptr) return std::nullopt;
  ItemVersion version;
  version.kind = item->kind == FakeFileTree::Kind::kFile     ? ItemVersion::Kind::kFile
                 : item->kind == FakeFileTree::Kind::kFolder ? ItemVersion::Kind::kFolder
                                                             : ItemVersion::Kind::kOther;
  // Only kind, index, size and settled are set; volume and both times stay zero. Two versions of
  // one item therefore differ exactly when the kind, the item's version counter, the content size
  // or versions_settled differ.
  version.index = item->version;
  version.size = item->content.size();
  version.settled = versions_settled;
  return version;
}

}  // namespace platform::fake
