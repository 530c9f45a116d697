// Change watching on posix, with inotify. inotify watches single folders, so
// every folder of the tree gets a watch for IN_ACCESS, and folders that
// appear later (made, or moved in) get one as they appear. A folder's own
// watch also reports reads of its listing without a name; the same read
// reaches the parent's watch with the folder's name, which is the one
// reported (and the watched folder itself is not an item below it).
//
// inotify raises an event for every read(), so a program that streams a file
// raises thousands a second. One worker thread per watch drains what has
// queued up as one batch, hands each item that the batch reports to the
// handler once, in the order of its first event, and then pauses for a
// moment before the next batch: meanwhile the kernel merges an event that
// repeats the last one queued, so a streaming reader costs one event per
// batch. While the handler works through a batch, the worker drains the
// kernel's queue every millisecond into the next batch, in which an item
// again counts once, so that a flood of reads of many files overflows the
// queue less often.
//
// When the queue overflows all the same (a flood outruns even a reader that
// does nothing else, the queue's lock being the readers' of files as well),
// the changes beyond it are lost. The worker then walks the tree, at most once
// a second: folders made meanwhile get their watches, and every file whose
// access time lies after the previous walk (or the watch's start) counts as
// read. The system sets a file's access time at its first read after a
// change (relatime), or at every read (strictatime), never under noatime.

#include "platform/change_watching.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "platform/paths.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errno_error.h"
#include "platform/posix/folder_listing.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

using posix::Descriptor;

constexpr std::uint32_t kFolderEvents = IN_ACCESS | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                                        IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// One read of events: room for some hundred, and at least one with the
// longest name. Under a flood every event of a read waits for a lock that
// the readers of files hold as well, so a read is kept short.
constexpr std::size_t kReadBytes = 16384;
// How long one drain of the kernel's queue goes on at most, and how often it
// is drained while the handler works through a batch: the kernel queues
// 16384 events by default, which a flood of reads fills in a few
// milliseconds.
constexpr std::chrono::microseconds kDrainTime{500};
constexpr std::chrono::milliseconds kDrainEvery{1};
// The pause between two batches.
constexpr int kBatchPauseMs = 1;
// How long ago a change time must lie for any later write to stamp a later
// one: well beyond the granularity of the clock that file times come from.
constexpr std::int64_t kSettledNanoseconds = 1000000000;
// After the kernel's queue overflowed, the files read meanwhile are found by
// their access times, at most this often.
constexpr std::chrono::seconds kCatchUpEvery{1};

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Nanoseconds of the clock that file times come from: CLOCK_REALTIME_COARSE
// is the one that stamps them; CLOCK_REALTIME may run ahead of it by a tick.
std::int64_t Now(clockid_t clock = CLOCK_REALTIME) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return Nanoseconds(now);
}

std::string Below(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

bool IsSubfolder(const dirent& entry, const std::string& path) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class InotifyWatch final : public ChangeWatch {
 public:
  InotifyWatch(const std::string& folder, ChangeHandler handler)
      : folder_(folder),
        handler_(std::move(handler)),
        inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
        wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (inotify_.get() < 0) posix::ThrowErrno(errno, "cannot watch '" + folder + "'");
    if (wake_.get() < 0) posix::ThrowErrno(errno, "cannot watch '" + folder + "'");
    AddTree("", /*at_set_up=*/true);
    worker_ = std::thread([this] { Run(); });
  }

  ~InotifyWatch() override { Stop(); }

  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

  void Stop() override {
    if (!worker_.joinable()) return;
    stopping_ = true;
    const std::uint64_t one = 1;
    while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    worker_.join();
  }

 private:
  // The items that one batch reports accessed: each once, in the order of
  // its first event.
  struct Accessed {
    std::vector<std::string> items;
    std::unordered_set<std::string> seen;

    void Add(std::string relative) {
      if (seen.insert(relative).second) items.push_back(std::move(relative));
    }
  };

  // Watches the folder `relative` (below the watched folder) and every folder
  // below it. At set-up every failure is raised but that of a folder that
  // vanished meanwhile; later, a folder that cannot be watched is a loss like
  // any other. With `read`, every file found whose access time is
  // `read_since` or later joins `read`.
  void AddTree(const std::string& relative, bool at_set_up, std::int64_t read_since = 0,
               Accessed* read = nullptr) {
    std::vector<std::string> pending = {relative};
    while (!pending.empty()) {
      const std::string folder = std::move(pending.back());
      pending.pop_back();
      const std::string path =
          folder.empty() ? folder_ : ChangedItemPath(PathStyle::kPosix, folder_, folder);
      // The watched folder itself may be a link; links below it are not entered.
      const std::uint32_t events = folder.empty() ? kFolderEvents & ~IN_DONT_FOLLOW : kFolderEvents;
      const int watch = ::inotify_add_watch(inotify_.get(), path.c_str(), events);
      if (watch < 0) {
        const bool vanished = !folder.empty() && (errno == ENOENT || errno == ENOTDIR);
        if (at_set_up && !vanished) posix::ThrowErrno(errno, "cannot watch '" + path + "'");
        continue;
      }
      folders_[watch] = folder;
      const posix::FolderListing listing = posix::OpenListing(path);
      if (!listing) continue;
      while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (IsSubfolder(*entry, path + "/" + name)) {
          pending.push_back(Below(folder, name));
          continue;
        }
        struct stat st {};
        if (read != nullptr &&
            ::fstatat(::dirfd(listing.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && Nanoseconds(st.st_atim) >= read_since) {
          read->Add(Below(folder, name));
        }
      }
    }
  }

  // A folder moved away: its watches and those below it go; were it moved
  // within the tree, the move's other half watches it again under its new
  // name.
  void DropTree(const std::string& relative) {
    for (auto it = folders_.begin(); it != folders_.end();) {
      const std::string& folder = it->second;
      const bool inside = folder == relative || folder.rfind(relative + "/", 0) == 0;
      if (inside) {
        ::inotify_rm_watch(inotify_.get(), it->first);
        it = folders_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Moves what the kernel has queued into `pending`, without waiting, for at
  // most kDrainTime: under a flood the queue refills as fast as it empties,
  // and the handler must get on as well. False when the notification failed,
  // which ends the watching.
  bool Drain(Accessed& pending) {
    alignas(inotify_event) char buffer[kReadBytes];
    const auto until = std::chrono::steady_clock::now() + kDrainTime;
    while (std::chrono::steady_clock::now() < until) {
      const ssize_t size = ::read(inotify_.get(), buffer, sizeof buffer);
      if (size < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN;
      }
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        Handle(*event, pending);
      }
    }
    return true;
  }

  void Run() {
    pollfd waits[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    Accessed pending;
    bool failed = false;
    while (!stopping_ && !failed) {
      if (pending.items.empty()) {
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
        if (stopping_) return;
      }
      failed = !Drain(pending);
      const Accessed batch = std::exchange(pending, {});
      auto drained_at = std::chrono::steady_clock::now();
      for (const std::string& relative : batch.items) {
        if (stopping_) return;
        Deliver({relative, ChangedItemPath(PathStyle::kPosix, folder_, relative)});
        // While the handler works, the kernel's queue is kept short: what
        // comes meanwhile joins the next batch instead of overflowing it.
        // The handler gets its millisecond between two drains, however
        // long a drain takes.
        if (!failed && std::chrono::steady_clock::now() - drained_at >= kDrainEvery) {
          failed = !Drain(pending);
          drained_at = std::chrono::steady_clock::now();
        }
      }
      const auto now = std::chrono::steady_clock::now();
      if (lost_changes_ && now - caught_up_at_ >= kCatchUpEvery) {
        // Changes were lost: folders made meanwhile get their watches, and
        // the files read meanwhile, as far as their access times tell, count
        // as accessed.
        lost_changes_ = false;
        caught_up_at_ = now;
        const std::int64_t since = std::exchange(caught_up_to_, Now(CLOCK_REALTIME_COARSE));
        AddTree("", /*at_set_up=*/false, since, &pending);
      }
      // Unless more is waiting already.
      if (pending.items.empty()) ::poll(&waits[1], 1, kBatchPauseMs);
    }
  }

  // Keeps the watches in step with the tree at once; an access is noted in
  // `accessed`.
  void Handle(const inotify_event& event, Accessed& accessed) {
    if (event.mask & IN_Q_OVERFLOW) {
      // Changes were lost; they are caught up with once the batch has been
      // handed over, and not more often than kCatchUpEvery (a queue that
      // keeps overflowing would otherwise have the tree walked on and on).
      lost_changes_ = true;
      return;
    }
    const auto found = folders_.find(event.wd);
    if (found == folders_.end()) return;
    if (event.mask & IN_IGNORED) {
      folders_.erase(found);
      return;
    }
    const std::string name = event.len > 0 ? std::string(event.name) : std::string();
    if (name.empty()) return;
    std::string relative = Below(found->second, name);
    if (event.mask & IN_ISDIR) {
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) AddTree(relative, /*at_set_up=*/false);
      if (event.mask & IN_MOVED_FROM) DropTree(relative);
    }
    if (event.mask & IN_ACCESS) accessed.Add(std::move(relative));
  }

  void Deliver(const ChangeEvent& event) noexcept { handler_(event); }

  const std::string folder_;
  const ChangeHandler handler_;
  const Descriptor inotify_;
  const Descriptor wake_;               // written by Stop
  std::map<int, std::string> folders_;  // by watch: the folder relative to `folder_`
  bool lost_changes_ = false;           // the queue overflowed
  // Since when files read count as accessed at the next catch-up (the clock
  // of file times), and when the last catch-up was.
  std::int64_t caught_up_to_ = Now(CLOCK_REALTIME_COARSE);
  std::chrono::steady_clock::time_point caught_up_at_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

class PosixChangeWatching final : public ChangeWatching {
 public:
  std::unique_ptr<ChangeWatch> WatchLastAccess(const std::string& folder,
                                               ChangeHandler handler) override {
    RefuseNul(folder);
    return std::make_unique<InotifyWatch>(folder, std::move(handler));
  }

  std::optional<ItemVersion> VersionOf(const std::string& path) override {
    RefuseNul(path);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    ItemVersion version;
    version.kind = S_ISREG(st.st_mode)   ? ItemVersion::Kind::kFile
                   : S_ISDIR(st.st_mode) ? ItemVersion::Kind::kFolder
                                         : ItemVersion::Kind::kOther;
    version.volume = st.st_dev;
    version.index = st.st_ino;
    version.size = static_cast<std::uint64_t>(st.st_size);
    version.write_time = Nanoseconds(st.st_mtim);
    version.change_time = Nanoseconds(st.st_ctim);
    // Looked at after the stat: a write after it stamps a change time no
    // earlier than about now.
    version.settled = Now() - version.change_time > kSettledNanoseconds;
    return version;
  }
};

}  // namespace

ChangeWatching& SystemChangeWatching() {
  static PosixChangeWatching watching;
  return watching;
}

}  // namespace platform
