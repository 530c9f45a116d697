#ifndef PLATFORM_FAKE_CHANGE_WATCHING_H_
#define PLATFORM_FAKE_CHANGE_WATCHING_H_

// Watching the in-memory tree: the test raises each change itself, on its
// own thread. Records "WatchLastAccess <folder>", "StopWatching" and
// "VersionOf <path>".

#include <memory>
#include <optional>
#include <string>

#include "errors/error.h"
#include "platform/change_watching.h"
#include "platform/fake/call_log.h"
#include "platform/fake/file_tree.h"

namespace platform::fake {

class FakeChangeWatching final : public ChangeWatching {
 public:
  FakeChangeWatching(FakeFileTree& tree, CallLog& log) : tree_(tree), log_(log) {}

  // What VersionOf says of whether later writes always show in a version
  // (ItemVersion::settled): as on Windows by default.
  bool versions_settled = false;
  // Set: WatchLastAccess raises it.
  std::optional<errors::Error> watch_failure;

  // Hands the watch's handler, on the calling thread, a change of the item at
  // `relative_path` below the watched folder, as the platform reports it.
  // False when no watch is on (none was started, or it was stopped).
  bool RaiseChange(const std::string& relative_path);

  std::unique_ptr<ChangeWatch> WatchLastAccess(const std::string& folder,
                                               ChangeHandler handler) override;
  std::optional<ItemVersion> VersionOf(const std::string& path) override;

 private:
  friend class FakeWatch;

  // The running watch: its folder and handler.
  struct Watch {
    std::string folder;
    ChangeHandler handler;
  };

  FakeFileTree& tree_;
  CallLog& log_;
  std::optional<Watch> watch_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_CHANGE_WATCHING_H_
