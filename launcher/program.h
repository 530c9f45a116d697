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
    // Desktop with a relative CacheFolderPath: the base folder it was joined
    // to ("" when the platform gave none).
    std::optional<std::string> base_of_relative_path;
  };

  // Stops the guard's watch when Main returns, however it returns.
  struct StopGuardOnReturn {
    Program& program;
    ~StopGuardOnReturn();
  };

  // The steps of the road, in the order Main takes them. A check that fails
  // prints its message and returns false, and the run is over.

  // Whether a file is at ManifestPath.
  bool ManifestIsThere();
  // The manifest at ManifestPath; one that is JSON null is an error.
  std::shared_ptr<ZemraManifest> ReadGameManifest();
  // The application's local cache folder when the launcher is packaged,
  // else the one the manifest names (GetCacheFolder).
  CacheLocation ResolveCacheFolder(const ZemraManifest& manifest);
  // Whether a folder is at the cache folder.
  bool CacheIsReady(const std::string& cache_folder);
  // Fills GameStartInfo: the executable path and the argument string.
  // Returns the save folder that the arguments name, "" for none.
  std::string BuildGameStart(const ZemraManifest& manifest, const std::string& cache_folder);
  // Whether a file is at the executable path.
  bool ExecutableIsThere();
  // When the manifest asks for the clean-up: what it will check the cache
  // folder against, after refusing now, before the game starts, a cache
  // folder that it would refuse to delete. Nothing when the cache is kept.
  std::optional<CacheDeletionCheck> PrepareCacheClearing(const ZemraManifest& manifest,
                                                         const CacheLocation& cache,
                                                         const std::string& save_folder);
  // When the manifest keeps the cache or asks for strict integrity: reads the
  // catalog and starts watching, before the game starts.
  void SetUpCacheGuard(const ZemraManifest& manifest, const std::string& cache_folder);
  // Starts the game and waits for it to end; its exit status is not read.
  void StartGameAndWait();
  // Stops the guard's watch and raises what its handler could not. Before the
  // clean-up, so that a file the guard holds open for hashing never stands
  // in the deletion's way.
  void StopCacheGuard();
  // Deletes the cache folder, checking it once more as the deletion opens it.
  void ClearCache(const CacheDeletionCheck& check);

  // The pieces of the steps above.
  CacheLocation LocateDesktopCache(const ZemraManifest& manifest);
  std::string BaseFolderFor(std::int32_t cache_folder_base);
  // The folder UserData below the save base: the application's local folder
  // when packaged, else the launcher's base folder.
  std::string SaveFolder();
  // The game's argument string: the GameData folder, ExtraArgs, the save
  // folder (when there is one), and who started the game.
  std::string GameArguments(const ZemraManifest::BootConfig& boot, const std::string& cache_folder,
                            const std::string& save_folder);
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
