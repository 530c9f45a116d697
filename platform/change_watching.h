#ifndef PLATFORM_CHANGE_WATCHING_H_
#define PLATFORM_CHANGE_WATCHING_H_

// Watching a folder tree for last-access changes, and telling a changed item
// from an item that was only read.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// One reported change of an item below a watched folder.
struct ChangeEvent {
  // The item's path relative to the watched folder, as the platform reports
  // it: its name alone for an item directly in the folder.
  std::string relative_path;
  // The watched folder exactly as it was given, then a separator unless it
  // already ends in one, then the relative path (ChangedItemPath in paths.h).
  std::string full_path;
};

// Called once for each change, on the platform's worker thread. Calls never
// overlap: the next batch of changes is read only after the handler has
// returned for every change of the current one (successive calls may come on
// different threads). A batch may hand over an item only once however often
// it changed (posix). It must not throw; an exception that escapes it ends
// the process through std::terminate.
using ChangeHandler = std::function<void(const ChangeEvent& event)>;

// A running watch. Destroying it stops it.
class ChangeWatch {
 public:
  virtual ~ChangeWatch() = default;

  // Ends the watch. When it returns, no handler call is in progress and none
  // follows: a call in progress is waited for. Must not be called from the
  // handler. A second call does nothing.
  virtual void Stop() = 0;
};

// What an item is and what its content looks like to the file system, without
// reading it: identity, size, and the times of the last write and the last
// change. The access time is left out, so reading an item leaves its version
// as it was, while a write changes it.
struct ItemVersion {
  enum class Kind { kFile, kFolder, kOther };

  Kind kind = Kind::kOther;
  std::uint64_t volume = 0;  // the volume (device) that holds the item
  std::uint64_t index = 0;   // the item's identity on that volume
  std::uint64_t size = 0;
  std::int64_t write_time = 0;
  std::int64_t change_time = 0;
  // Whether any later write to the item is certain to give it another
  // version. Posix: its change time, which no writer can set, lies far
  // enough in the past that a write from now on stamps a later one. Windows:
  // never, since a writer can set every time stamp back.
  bool settled = false;

  friend bool operator==(const ItemVersion&, const ItemVersion&) = default;
};

class ChangeWatching {
 public:
  virtual ~ChangeWatching() = default;

  // Watches the folder `folder` and everything below it, folders made later
  // included, for last-access changes of any item, and hands each one to
  // `handler` (ChangeHandler). Changes are reported from the moment this
  // returns. Changes beyond the platform's change buffer, and every change
  // after a failure of the notification itself, are lost; where the platform
  // tells of such a loss (posix), the files read meanwhile are reported as far
  // as their access times show the reads. The creation, deletion or renaming
  // of an item is no change. Raises an Error when `folder` cannot be watched.
  virtual std::unique_ptr<ChangeWatch> WatchLastAccess(const std::string& folder,
                                                       ChangeHandler handler) = 0;

  // The version of the item at `path`, links followed; nothing when there is
  // no item or it cannot be looked at. Looking is no access.
  virtual std::optional<ItemVersion> VersionOf(const std::string& path) = 0;
};

}  // namespace platform

#endif  // PLATFORM_CHANGE_WATCHING_H_
