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
// How it stays out of its own way: reading a file to hash it is itself an
// access that the watch reports. So after a file was found intact, its
// version (identity, size, write and change times; platform::ItemVersion) is
// kept for a short while, and an access to the same file within that while,
// with the version unchanged, is taken for the echo of the guard's own read
// and not hashed again. Any write changes the version, so a changed file is
// always hashed; and once the while is over, the next access hashes the file
// again even with the version unchanged, so a file whose times were forged
// back after a change is caught at its next access.

#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <string>
#include <string_view>

#include "manifest/records.h"
#include "platform/change_watching.h"

namespace launcher {

class Program;

// What the guard keeps besides the run state that Program holds.
struct CacheGuardState {
  struct IntactFile {
    platform::ItemVersion version;
    std::chrono::steady_clock::time_point hashed;
  };
  // Bits of `game_handoff`.
  static constexpr unsigned kGameStored = 1;    // the road stored GameProcess
  static constexpr unsigned kEndRequested = 2;  // the handler asked for the game's end

  // The files last found intact, by full path. The handler's alone.
  std::map<std::string, IntactFile> intact;
  // Which of the road and the handler came first: whoever comes second ends
  // the game, so that a kill that the handler asks for before the start has
  // returned is carried out as soon as it returns.
  std::atomic<unsigned> game_handoff{0};
  // The first error that the handler could not raise on its own thread;
  // written by the handler, read by the road once watching has stopped.
  std::exception_ptr failure;
};

class CacheGuard {
 public:
  using FileEntry = Pellmor::TessaryCommon::ZemraManifest::FileEntry;

  // The path, relative to the cache folder, whose access ends the game at once.
  static constexpr std::string_view kSpecialName = ".FileCatalog.qxfc";
  // How long an unchanged file found intact is not hashed again.
  static constexpr std::chrono::milliseconds kEchoWindow{1000};

  // On the main thread, before the game starts: reads the cache's file
  // catalog (GameData/FileCatalog.qxfc below `cache_folder`) into the
  // program's CacheCatalog, then starts the watcher. A missing or malformed
  // catalog, or a folder that cannot be watched, is raised.
  static void SetUp(Program& program, const std::string& cache_folder);

  // Watches `cache_folder` and everything below it for last-access changes,
  // handled by OnChanged, and stores the watch as the program's CacheWatcher.
  static void StartCacheWatcher(Program& program, const std::string& cache_folder);

  // One change, on the watch's worker thread. Raises nothing: a file that
  // cannot be hashed drops the event, and any other error is kept for
  // StopCacheWatcher.
  static void OnChanged(Program& program, const platform::ChangeEvent& event);

  // Whether `entry` is the one a change of the item named `bare_name` selects:
  // its FileName holds the name (case-sensitive substring).
  static bool MatchesChangedFile(const FileEntry& entry, std::string_view bare_name);

  // On the main thread, as soon as the start has returned and GameProcess
  // holds its result: ends the game when the handler asked for that before.
  static void GameStored(Program& program);

  // On the main thread: stops watching, waiting for a handler in progress, then
  // raises the error that the handler kept, if any. Does nothing without a
  // watcher.
  static void StopCacheWatcher(Program& program);
};

}  // namespace launcher

#endif  // LAUNCHER_CACHE_GUARD_H_
