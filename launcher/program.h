#ifndef LAUNCHER_PROGRAM_H_
#define LAUNCHER_PROGRAM_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/cache_clearing.h"
#include "launcher/cache_guard.h"
#include "launcher/game_handoff.h"
#include "manifest/records.h"
#include "platform/platform.h"

namespace launcher {

using Pellmor::TessaryCommon::FileCatalog;
using Pellmor::TessaryCommon::ZemraManifest;

// The game's start settings as the road sets them. Everything else about the
// start stays at the platform's defaults: no shell, no working folder of its
// own, no redirection, the launcher's console and environment.
struct GameStart {
  std::string executable_path;
  std::string arguments;
};

// The launcher: its run state and the launch road. One Program runs per
// process (launcher/main.cc); tests run it on the in-memory doubles.
class Program {
 public:
  // The three lines the launcher prints on the paths where it cannot start
  // the game.
  static constexpr std::string_view kManifestMissing =
      "The manifest is missing. Please re-install the game.";
  static constexpr std::string_view kCacheNotReady =
      "The cache isn't ready. Please run the Game Kindler first.";
  static constexpr std::string_view kExecutableMissing =
      "The executable isn't present. Please re-install the game.";

  explicit Program(const platform::Platform& platform);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // One run: InitializePaths, then the launch road. The arguments are
  // ignored. Returns when the run is over, also after printing one of the
  // three messages; every other failure is raised.
  void Main(const std::vector<std::string>& arguments);

  // Fills the first fields of the run state from the launcher's base folder.
  void InitializePaths();

  // The cache folder of a launcher that is not packaged: the base folder that
  // CacheFolderBase chooses, joined with CacheFolderPath.
  std::string GetCacheFolder(const ZemraManifest& manifest);

  // The game executable: the root folder joined with ExeLocation and the
  // platform's executable extension.
  std::string GetExecutablePath(const ZemraManifest& manifest);

  // The run state, in the order in which the road fills it.
  const std::string& LauncherFolder() const { return launcher_folder_; }
  const std::string& GameRootFolder() const { return game_root_folder_; }
  const std::string& ManifestPath() const { return manifest_path_; }
  // The guard's catalog; null without a guard.
  std::shared_ptr<FileCatalog> CacheCatalog() const {
    return cache_guard_ ? cache_guard_->CacheCatalog() : nullptr;
  }
  const GameStart& GameStartInfo() const { return game_start_info_; }
  platform::Process* GameProcess() const { return game_process_.Get(); }
  bool IntegrityFailed() const { return cache_guard_ && cache_guard_->IntegrityFailed(); }

 private:
  // Where the cache folder comes from, as far as its deletion must know.
  struct CacheLocation {
    std::string folder;
    bool packaged = false;
    // Desktop with a relative CacheFolderPath: the base folder it was joined
    // to ("" when the platform gave none).
    std::optional<std::string> base_of_relative_path;
  };

  CacheLocation LocateDesktopCache(const ZemraManifest& manifest);
  std::string BaseFolderFor(std::int32_t cache_folder_base);
  // What the clean-up checks the cache folder against (launcher/cache_clearing.h).
  CacheDeletionCheck CacheDeletionCheckFor(const CacheLocation& cache,
                                           const std::string& save_folder);

  // The interfaces, side by side; what they refer to outlives the program.
  const platform::Platform platform_;

  std::string launcher_folder_;
  std::string game_root_folder_;
  std::string manifest_path_;
  GameStart game_start_info_;
  // The game, which the guard may end from its own thread.
  GameHandoff game_process_{platform_.processes};
  // The guard with its catalog, watch and integrity flag; none without one.
  // Declared last, so that it is destroyed (stopped) first: it ends the game
  // through the handoff above.
  std::unique_ptr<CacheGuard> cache_guard_;
};

}  // namespace launcher

#endif  // LAUNCHER_PROGRAM_H_
