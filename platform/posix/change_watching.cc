// Change watching on posix, with inotify. inotify watches single folders, so
// every folder of the tree gets a watch for IN_ACCESS, and folders that
// appear later (made, or moved in) get one as they appear. One worker thread
// per watch reads a batch of events, hands each access to the handler in
// order, and only then reads the next batch. A folder's own watch also
// reports reads of its listing without a name; the same read reaches the
// parent's watch with the folder's name, which is the one reported (and the
// watched folder itself is not an item below it).

#include "platform/change_watching.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errno_error.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

using posix::Descriptor;

constexpr std::uint32_t kFolderEvents = IN_ACCESS | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                                        IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// Room for at least one event with the longest name.
constexpr std::size_t kBatchBytes = 16384;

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
  // Watches the folder `relative` (below the watched folder) and every folder
  // below it. At set-up every failure is raised but that of a folder that
  // vanished meanwhile; later, a folder that cannot be watched is a loss like
  // any other.
  void AddTree(const std::string& relative, bool at_set_up) {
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
      DIR* const listing = ::opendir(path.c_str());
      if (listing == nullptr) continue;
      const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
      while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (IsSubfolder(*entry, path + "/" + name)) pending.push_back(Below(folder, name));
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

  void Run() {
    alignas(inotify_event) char buffer[kBatchBytes];
    pollfd waits[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    while (!stopping_) {
      if (::poll(waits, 2, -1) < 0 && errno != EINTR) return;
      if (stopping_) return;
      const ssize_t size = ::read(inotify_.get(), buffer, sizeof buffer);
      if (size < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return;  // the notification failed: watching ends
      }
      for (ssize_t at = 0; at < size && !stopping_;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        Handle(*event);
      }
    }
  }

  void Handle(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      // Changes were lost; folders made meanwhile get their watches now.
      AddTree("", /*at_set_up=*/false);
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
    const std::string relative = Below(found->second, name);
    if (event.mask & IN_ISDIR) {
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) AddTree(relative, /*at_set_up=*/false);
      if (event.mask & IN_MOVED_FROM) DropTree(relative);
    }
    if (event.mask & IN_ACCESS) {
      Deliver({relative, ChangedItemPath(PathStyle::kPosix, folder_, relative)});
    }
  }

  void Deliver(const ChangeEvent& event) noexcept { handler_(event); }

  const std::string folder_;
  const ChangeHandler handler_;
  const Descriptor inotify_;
  const Descriptor wake_;               // written by Stop
  std::map<int, std::string> folders_;  // by watch: the folder relative to `folder_`
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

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
    return version;
  }
};

}  // namespace

ChangeWatching& SystemChangeWatching() {
  static PosixChangeWatching watching;
  return watching;
}

}  // namespace platform
