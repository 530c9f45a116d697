#ifndef LAUNCHER_CACHE_GUARD_H_
#define LAUNCHER_CACHE_GUARD_H_

// The cache-integrity guard that the road sets up before it starts the game
// when the manifest keeps the cache (AutoClearCache off) or asks for strict
// integrity. It watches the cache folder tree for last-access changes; a
// changed item whose bare name occurs in a catalog entry's file name is hashed,
// and a hash that differs from the entry's ends the game's whole process tree.
// An access to ".FileCatalog.qxfc" directly in the cache folder ends it at
// once.
//
// How it keeps up with a game that reads all the time:
// - The entry that a bare name selects is searched for once, in the names laid
//   out end to end (launcher/catalog_search.h), and remembered: the catalog
//   does not change during the run, so the answer stays exact.
// - A file found intact is not hashed again while it keeps that version
//   (platform::ItemVersion: identity, size, write and change times), for
//   reading it leaves its version as it was, and the guard's own hash is such
//   a read. Any write changes the version, so a changed file is always
//   hashed. Where a writer could set every time of the version back (Windows),
//   an unchanged version is trusted only for a short while (the echo of the
//   guard's own read), and the next access after that hashes the file again;
//   where it cannot (posix), a version is hashed once for the whole run.

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "launcher/catalog_search.h"
#include "launcher/game_handoff.h"
#include "manifest/records.h"
#include "platform/change_watching.h"
#include "platform/file_system.h"

namespace launcher {

using Pellmor::TessaryCommon::FileCatalog;

class CacheGuard {
 public:
  using FileEntry = Pellmor::TessaryCommon::ZemraManifest::FileEntry;

  // The path, relative to the cache folder, whose access ends the game at once.
  static constexpr std::string_view kSpecialName = ".FileCatalog.qxfc";
  // How long an unchanged version found intact is trusted where writers can
  // set its times back.
  static constexpr std::chrono::milliseconds kEchoWindow{1000};

  // On the main thread, before the game starts: reads the cache's file
  // catalog (GameData/FileCatalog.qxfc below `cache_folder`) into
  // CacheCatalog, then starts watching (StartCacheWatcher). A missing or
  // malformed catalog, or a folder that cannot be watched, is raised. A
  // mismatch ends the game through `game`.
  CacheGuard(platform::FileSystem& files, platform::ChangeWatching& watching, GameHandoff& game,
             const std::string& cache_folder, std::chrono::milliseconds echo_window = kEchoWindow);
  // Stops watching.
  ~CacheGuard();
  CacheGuard(const CacheGuard&) = delete;
  CacheGuard& operator=(const CacheGuard&) = delete;

  // The catalog read at set-up; null when the document is JSON null.
  const std::shared_ptr<FileCatalog>& CacheCatalog() const { return cache_catalog_; }

  // Whether a hash mismatch tripped the guard; from then on it ignores every
  // change.
  bool IntegrityFailed() const { return integrity_failed_.load(std::memory_order_relaxed); }

  // Whether `entry` is the one a change of the item named `bare_name` selects:
  // its FileName holds the name (case-sensitive substring).
  static bool MatchesChangedFile(const FileEntry& entry, std::string_view bare_name);

  // Ends watching. When it returns, no handler runs and none follows. A
  // second call does nothing.
  void StopCacheWatcher();

  // After StopCacheWatcher: raises the first error that the handler could not
  // raise on its own thread (a failed kill), if there was one.
  void RaiseHandlerFailure();

 private:
  struct IntactVersion {
    platform::ItemVersion version;
    std::chrono::steady_clock::time_point hashed;
  };

  // Watches `cache_folder` and everything below it for last-access changes,
  // handled by OnChanged, from the moment it returns.
  void StartCacheWatcher(const std::string& cache_folder);

  // One change, on the watch's worker thread. Raises nothing: a file that
  // cannot be hashed drops the event, and any other error is kept for
  // RaiseHandlerFailure.
  void OnChanged(const platform::ChangeEvent& event);

  // The first entry, in list order, that a change of `bare_name` selects
  // (MatchesChangedFile); null for none.
  const FileEntry* SelectEntry(std::string_view bare_name);

  // Whether the file at `path` with `version` is known intact, so that
  // hashing it again would tell nothing new.
  bool KnownIntact(const std::string& path, const platform::ItemVersion& version) const;

  platform::FileSystem& files_;
  platform::ChangeWatching& watching_;
  GameHandoff& game_;
  const std::chrono::milliseconds echo_window_;
  // Written before watching starts; read by the handler without a lock.
  const std::shared_ptr<FileCatalog> cache_catalog_;
  const CatalogSearch catalog_search_;
  std::atomic<bool> integrity_failed_{false};
  // The handler's alone: the entry each bare name selected (null: none) ...
  std::unordered_map<std::string, const FileEntry*> selected_;
  // ... and the version of each file, by full path, last found intact.
  std::unordered_map<std::string, IntactVersion> intact_;
  // Written by the handler, read once watching has stopped.
  std::exception_ptr handler_failure_;
  // Declared last, so that it is destroyed (stopped) first: its handler works
  // on the members above.
  std::unique_ptr<platform::ChangeWatch> cache_watcher_;
};

}  // namespace launcher

#endif  // LAUNCHER_CACHE_GUARD_H_
