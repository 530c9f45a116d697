/*
 * Runs the launch road: it works out the launcher, root and manifest paths, reads the manifest,
 * finds the cache folder, builds the game's command, then starts the game and waits for it to end.
 * Each of the three checks prints its fixed line and ends the run quietly, and every other failure
 * is raised. Safety work happens before the game starts: an unsafe cache folder is refused and the
 * guard is set up. The guard is stopped, and its handler's failure is raised, before the cache is
 * cleared. The GameHandoff lets the guard end the game from its own thread.
 */
#include "launcher/program.h"

#include "errors/error.h"
#include "launcher/cache_clearing.h"
#include "launcher/cache_guard.h"
#include "launcher/package_probe.h"
#include "manifest/manifest_reader.h"
#include "platform/paths.h"

namespace launcher {
namespace {

using errors::Error;
using errors::ErrorKind;
using Pellmor::TessaryCommon::ManifestReader;
using platform::KnownFolder;

constexpr char kManifestName[] = "GameConfig.qxcf";
constexpr char kGameDataName[] = "GameData";
constexpr char kSaveFolderName[] = "UserData";

// A manifest may leave out what the road needs (JSON null); that ends the run
// with an error naming the key instead of a crash.
[[noreturn]] void ThrowMissing(const char* key) {
  // Raised with ErrorKind::kArgument, so a manifest without the key is reported like other bad
  // input.
  throw Error(ErrorKind::kArgument, std::string("the manifest gives no value for \"") + key + "\"");
}

const ZemraManifest::BootConfig& BootInfoOf(const ZemraManifest& manifest) {
  if (!manifest.BootInfo()) ThrowMissing("bootInfo");
  return *manifest.BootInfo();
}

const ZemraManifest::PackageConfig& ConfigOf(const ZemraManifest& manifest) {
  if (!manifest.Config()) ThrowMissing("config");
  return *manifest.Config();
}

}  // namespace

Program::Program(const platform::Platform& platform) : platform_(platform) {}

// Each step works on the run state that the steps before it filled, so their order cannot change.
// For example, BuildGameStart needs game_root_folder_ from InitializePaths.
void Program::Main(const std::vector<std::string>& /*arguments: ignored*/) {
  // However the road ends, the guard's handler has stopped before Main
  // returns: it works on this object.
  const StopGuardOnReturn stop_guard{*this};
  InitializePaths();

  if (!ManifestIsThere()) return;
  const std::shared_ptr<ZemraManifest> manifest = ReadGameManifest();
  const CacheLocation cache = ResolveCacheFolder(*manifest);
  if (!CacheIsReady(cache.folder)) return;
  const std::string save_folder = BuildGameStart(*manifest, cache.folder);
  if (!ExecutableIsThere()) return;
  const std::optional<CacheDeletionCheck> clearing =
      PrepareCacheClearing(*manifest, cache, save_folder);
  // The guard starts before the game, so an access made in the game's first moments is already
  // watched.
  SetUpCacheGuard(*manifest, cache.folder);
  StartGameAndWait();
  // Runs before the clean-up: it raises a kill that failed on the guard's thread, and a raise here
  // skips ClearCache.
  StopCacheGuard();
  if (clearing) ClearCache(*clearing);
}

Program::StopGuardOnReturn::~StopGuardOnReturn() {
  // This only does work when an error escapes the road between SetUpCacheGuard and StopCacheGuard.
  // After StopCacheGuard the second stop does nothing.
  if (program.cache_guard_) program.cache_guard_->StopCacheWatcher();
}

void Program::InitializePaths() {
  const platform::PathStyle style = platform_.files.Style();
  std::string launcher_folder = platform_.folders.BaseFolder();
  // Only one trailing separator is dropped. For example, "C:\Games\X\Launcher\" becomes
  // "C:\Games\X\Launcher", its parent "C:\Games\X" is the root, and the manifest is
  // "C:\Games\X\GameConfig.qxcf".
  if (!launcher_folder.empty() && platform::IsSeparator(style, launcher_folder.back())) {
    launcher_folder.pop_back();
  }
  launcher_folder_ = launcher_folder;
  const std::optional<std::string> parent = platform::ParentFolder(style, launcher_folder_);
  // A launcher folder at the top of a drive or tree has no parent, so it has no root folder to
  // offer.
  if (!parent || parent->empty()) {
    throw Error(ErrorKind::kInvalidOperation,
                "the launcher's folder '" + launcher_folder_ +
                    "' has no parent folder to be the game's root folder");
  }
  game_root_folder_ = platform_.files.FullPath(*parent);
  manifest_path_ = platform::JoinPath(style, game_root_folder_, kManifestName);
}

bool Program::ManifestIsThere() {
  if (platform_.files.FileExists(manifest_path_)) return true;
  platform_.console.WriteLine(std::string(kManifestMissing));
  return false;
}

std::shared_ptr<ZemraManifest> Program::ReadGameManifest() {
  std::shared_ptr<ZemraManifest> manifest =
      ManifestReader::ReadManifest(manifest_path_, platform_.files);
  // A document that is JSON null has nothing to launch.
  if (!manifest) {
    throw Error(ErrorKind::kArgument, "the manifest '" + manifest_path_ + "' is empty (null)");
  }
  return manifest;
}

Program::CacheLocation Program::ResolveCacheFolder(const ZemraManifest& manifest) {
  platform::PackageIdentity& identity = platform_.package_identity;
  // A packaged launcher gets no base_of_relative_path, so its deletion check carries no base
  // folder.
  if (!AppIdentity::PackageProbe{identity}.IsRunningPackaged()) return LocateDesktopCache(manifest);
  return {AppIdentity::LocalCacheFolderPath(identity), std::nullopt};
}

std::string Program::GetCacheFolder(const ZemraManifest& manifest) {
  return LocateDesktopCache(manifest).folder;
}

Program::CacheLocation Program::LocateDesktopCache(const ZemraManifest& manifest) {
  const ZemraManifest::PackageConfig& config = ConfigOf(manifest);
  const platform::PathStyle style = platform_.files.Style();
  // The base is looked up first, also when a rooted path then discards it.
  const std::string base = BaseFolderFor(config.CacheFolderBase());
  if (!config.CacheFolderPath()) ThrowMissing("cacheFolderPath");
  const std::string path = platform::ReplaceSlashes(style, *config.CacheFolderPath());
  CacheLocation cache;
  cache.folder = platform::JoinPath(style, base, path);
  // base_of_relative_path is set only for a relative path. For example, base 2 with "Studio/Cache"
  // joins LocalAppData with "Studio\Cache" on Windows.
  if (!platform::IsRooted(style, path)) cache.base_of_relative_path = base;
  return cache;
}

std::string Program::BaseFolderFor(std::int32_t cache_folder_base) {
  // Any other value, 0 and negative numbers included, falls back to the temporary folder.
  switch (cache_folder_base) {
    case 1: return platform_.folders.KnownFolderPath(KnownFolder::kRoamingAppData);
    case 2: return platform_.folders.KnownFolderPath(KnownFolder::kLocalAppData);
    case 3: return platform_.folders.KnownFolderPath(KnownFolder::kCommonAppData);
    default: return platform_.folders.TemporaryFolder();
  }
}

bool Program::CacheIsReady(const std::string& cache_folder) {
  if (platform_.files.FolderExists(cache_folder)) return true;
  platform_.console.WriteLine(std::string(kCacheNotReady));
  return false;
}

std::string Program::BuildGameStart(const ZemraManifest& manifest,
                                    const std::string& cache_folder) {
  const ZemraManifest::BootConfig& boot = BootInfoOf(manifest);
  game_start_info_.executable_path = GetExecutablePath(manifest);
  // Without UseBaseFolderForSaves the save folder is "". In that case GameArguments adds no --save
  // switch and the deletion check adds no extra protected folder.
  std::string save_folder = boot.UseBaseFolderForSaves() ? SaveFolder() : std::string();
  game_start_info_.arguments = GameArguments(boot, cache_folder, save_folder);
  return save_folder;
}

std::string Program::GetExecutablePath(const ZemraManifest& manifest) {
  const ZemraManifest::BootConfig& boot = BootInfoOf(manifest);
  if (!boot.ExeLocation()) ThrowMissing("exeLocation");
  const platform::PathStyle style = platform_.files.Style();
  // The extension is appended even when ExeLocation already ends in it.
  const std::string relative = platform::ReplaceSlashes(style, *boot.ExeLocation()) +
                               platform_.processes.ExecutableExtension();
  // For example, ExeLocation "bin/Game" with the extension ".exe" gives "<root>\bin\Game.exe",
  // while "bin/Game.exe" would give "Game.exe.exe".
  return platform::JoinPath(style, game_root_folder_, relative);
}

std::string Program::SaveFolder() {
  platform::PackageIdentity& identity = platform_.package_identity;
  // The probe calls the package function anew here, just as ResolveCacheFolder did.
  const std::string save_base = AppIdentity::PackageProbe{identity}.IsRunningPackaged()
                                    ? AppIdentity::LocalFolderPath(identity)
                                    : platform_.folders.BaseFolder();
  return platform::JoinPath(platform_.files.Style(), save_base, kSaveFolderName);
}

// Nothing in it is escaped beyond the quotation marks of the two folder
// switches.
std::string Program::GameArguments(const ZemraManifest::BootConfig& boot,
                                   const std::string& cache_folder,
                                   const std::string& save_folder) {
  const std::string game_data =
      platform::JoinPath(platform_.files.Style(), cache_folder, kGameDataName);
  // With cache "C:\C", ExtraArgs "-x", save "D:\S", id 42 and name "run", the result is:
  // --nwapp="C:\C\GameData" -x --save="D:\S" --rqId=42 --rqTarget=run. Empty ExtraArgs leaves two
  // spaces before --rqId.
  std::string arguments = "--nwapp=\"" + game_data + "\" " + boot.ExtraArgs().value_or("");
  if (!save_folder.empty()) arguments += " --save=\"" + save_folder + "\"";
  // Who started the game.
  arguments += " --rqId=" + std::to_string(platform_.processes.OwnProcessId());
  arguments += " --rqTarget=" + platform_.processes.OwnProcessName();
  return arguments;
}

bool Program::ExecutableIsThere() {
  if (platform_.files.FileExists(game_start_info_.executable_path)) return true;
  platform_.console.WriteLine(std::string(kExecutableMissing));
  return false;
}

std::optional<CacheDeletionCheck> Program::PrepareCacheClearing(const ZemraManifest& manifest,
                                                                const CacheLocation& cache,
                                                                const std::string& save_folder) {
  // The refusal raises here, before the game starts, rather than after a whole session when the
  // clean-up would run.
  if (!ConfigOf(manifest).AutoClearCache()) return std::nullopt;
  CacheDeletionCheck check = CacheDeletionCheckFor(cache, save_folder);
  RefuseUnsafeCacheFolder(platform_.folder_identities, check);
  return check;
}

CacheDeletionCheck Program::CacheDeletionCheckFor(const CacheLocation& cache,
                                                  const std::string& save_folder) {
  const platform::PathStyle style = platform_.files.Style();
  CacheDeletionCheck check;
  // The cache folder is compared as a full path, like the installation folders listed next.
  check.cache_folder = platform_.files.FullPath(cache.folder);
  // The save folder beside the launcher holds saves whether or not this
  // manifest passes it on.
  std::vector<std::string> installation = {
      game_root_folder_, launcher_folder_,
      platform::JoinPath(style, launcher_folder_, kSaveFolderName),
      platform::ParentFolder(style, platform_.files.FullPath(game_start_info_.executable_path))
          .value_or(std::string())};
  if (!save_folder.empty()) installation.push_back(save_folder);
  check.protected_folders = ProtectedFolders(platform_.folders, installation);
  check.base_folder = cache.base_of_relative_path;
  return check;
}

void Program::SetUpCacheGuard(const ZemraManifest& manifest, const std::string& cache_folder) {
  const ZemraManifest::PackageConfig& config = ConfigOf(manifest);
  // The guard is skipped only when AutoClearCache is on and StrictCacheIntegrity is off. Both
  // other cases with AutoClearCache off, and strict with clearing on, get a guard.
  if (config.AutoClearCache() && !config.StrictCacheIntegrity()) return;
  // The constructor reads the catalog and raises on a missing or malformed one, so that case ends
  // the run before any game process exists.
  cache_guard_ = std::make_unique<CacheGuard>(platform_.files, platform_.change_watching,
                                              game_process_, cache_folder);
}

void Program::StartGameAndWait() {
  // Store runs before Wait. An End the guard asked for while StartProcess was running kills the
  // tree inside Store.
  game_process_.Store(platform_.processes.StartProcess(game_start_info_.executable_path,
                                                       game_start_info_.arguments));
  // A start that yielded no process is not waited for, and the road goes straight on to stop the
  // guard.
  if (platform::Process* const game = game_process_.Get()) game->Wait();
}

void Program::StopCacheGuard() {
  if (!cache_guard_) return;
  cache_guard_->StopCacheWatcher();
  // Valid only after the stop above, because handler_failure_ is read without a lock once no
  // handler can run.
  cache_guard_->RaiseHandlerFailure();
}

void Program::ClearCache(const CacheDeletionCheck& check) {
  // The folder is checked once more against the same CacheDeletionCheck that passed before the
  // game started.
  ClearCacheFolder(platform_.folder_identities, platform_.folder_trees, check);
}

}  // namespace launcher
