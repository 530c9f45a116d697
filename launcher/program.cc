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

void Program::InitializePaths() {
  const platform::PathStyle style = platform_.files.Style();
  std::string launcher_folder = platform_.folders.BaseFolder();
  if (!launcher_folder.empty() && platform::IsSeparator(style, launcher_folder.back())) {
    launcher_folder.pop_back();
  }
  launcher_folder_ = launcher_folder;
  const std::optional<std::string> parent = platform::ParentFolder(style, launcher_folder_);
  if (!parent || parent->empty()) {
    throw Error(ErrorKind::kInvalidOperation,
                "the launcher's folder '" + launcher_folder_ +
                    "' has no parent folder to be the game's root folder");
  }
  game_root_folder_ = platform_.files.FullPath(*parent);
  manifest_path_ = platform::JoinPath(style, game_root_folder_, kManifestName);
}

std::string Program::BaseFolderFor(std::int32_t cache_folder_base) {
  switch (cache_folder_base) {
    case 1: return platform_.folders.KnownFolderPath(KnownFolder::kRoamingAppData);
    case 2: return platform_.folders.KnownFolderPath(KnownFolder::kLocalAppData);
    case 3: return platform_.folders.KnownFolderPath(KnownFolder::kCommonAppData);
    default: return platform_.folders.TemporaryFolder();
  }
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
  if (!platform::IsRooted(style, path)) cache.base_of_relative_path = base;
  return cache;
}

std::string Program::GetCacheFolder(const ZemraManifest& manifest) {
  return LocateDesktopCache(manifest).folder;
}

std::string Program::GetExecutablePath(const ZemraManifest& manifest) {
  const ZemraManifest::BootConfig& boot = BootInfoOf(manifest);
  if (!boot.ExeLocation()) ThrowMissing("exeLocation");
  const platform::PathStyle style = platform_.files.Style();
  // The extension is appended even when ExeLocation already ends in it.
  const std::string relative = platform::ReplaceSlashes(style, *boot.ExeLocation()) +
                               platform_.processes.ExecutableExtension();
  return platform::JoinPath(style, game_root_folder_, relative);
}

void Program::Main(const std::vector<std::string>& /*arguments: ignored*/) {
  // However the road ends, the guard's handler has stopped before Main
  // returns: it works on this object.
  struct StopWatchingOnReturn {
    Program& program;
    ~StopWatchingOnReturn() {
      if (program.cache_guard_) program.cache_guard_->StopCacheWatcher();
    }
  } stop_watching{*this};

  InitializePaths();
  const platform::PathStyle style = platform_.files.Style();

  // 1. The manifest.
  if (!platform_.files.FileExists(manifest_path_)) {
    platform_.console.WriteLine(std::string(kManifestMissing));
    return;
  }
  // 2. Read it; a document that is JSON null has nothing to launch.
  const std::shared_ptr<ZemraManifest> manifest =
      ManifestReader::ReadManifest(manifest_path_, platform_.files);
  if (!manifest) {
    throw Error(ErrorKind::kArgument, "the manifest '" + manifest_path_ + "' is empty (null)");
  }

  // 3. The cache folder: the application's own when packaged.
  CacheLocation cache;
  if (AppIdentity::PackageProbe{platform_.package_identity}.IsRunningPackaged()) {
    cache.folder = AppIdentity::LocalCacheFolderPath(platform_.package_identity);
    cache.packaged = true;
  } else {
    cache = LocateDesktopCache(*manifest);
  }
  // 4.
  if (!platform_.files.FolderExists(cache.folder)) {
    platform_.console.WriteLine(std::string(kCacheNotReady));
    return;
  }

  // 5. Start settings, pieces 1 to 4 of the argument string. Nothing in it
  // is escaped beyond the quotation marks of the two folder switches.
  const ZemraManifest::BootConfig& boot = BootInfoOf(*manifest);
  game_start_info_.executable_path = GetExecutablePath(*manifest);
  std::string& arguments = game_start_info_.arguments;
  arguments = "--nwapp=\"" + platform::JoinPath(style, cache.folder, kGameDataName) + "\" " +
              boot.ExtraArgs().value_or("");
  // 6. Piece 5, the save folder.
  std::string save_folder;
  if (boot.UseBaseFolderForSaves()) {
    const std::string save_base =
        AppIdentity::PackageProbe{platform_.package_identity}.IsRunningPackaged()
            ? AppIdentity::LocalFolderPath(platform_.package_identity)
            : platform_.folders.BaseFolder();
    save_folder = platform::JoinPath(style, save_base, kSaveFolderName);
    arguments += " --save=\"" + save_folder + "\"";
  }
  // 7. Pieces 6 and 7: who started the game.
  arguments += " --rqId=" + std::to_string(platform_.processes.OwnProcessId());
  arguments += " --rqTarget=" + platform_.processes.OwnProcessName();

  // 8.
  if (!platform_.files.FileExists(game_start_info_.executable_path)) {
    platform_.console.WriteLine(std::string(kExecutableMissing));
    return;
  }

  // A cache folder that the clean-up would refuse to delete is refused now,
  // before the game starts.
  const ZemraManifest::PackageConfig& config = ConfigOf(*manifest);
  std::optional<CacheDeletionCheck> clearing;
  if (config.AutoClearCache()) {
    clearing = CacheDeletionCheckFor(cache, save_folder);
    RefuseUnsafeCacheFolder(platform_.folder_identities, *clearing);
  }

  // 9. The guard, set up before the game starts.
  if (!config.AutoClearCache() || config.StrictCacheIntegrity()) {
    cache_guard_ = std::make_unique<CacheGuard>(platform_.files, platform_.change_watching,
                                                game_process_, cache.folder);
  }

  // 10. Start the game and wait for it; its exit status is not read.
  game_process_.Store(platform_.processes.StartProcess(game_start_info_.executable_path,
                                                       game_start_info_.arguments));
  if (platform::Process* const game = game_process_.Get()) game->Wait();
  // Before the clean-up, so that a file the guard holds open for hashing
  // never stands in the deletion's way.
  if (cache_guard_) {
    cache_guard_->StopCacheWatcher();
    cache_guard_->RaiseHandlerFailure();
  }

  // 11.
  if (clearing) ClearCacheFolder(platform_.folder_identities, platform_.folder_trees, *clearing);
}

CacheDeletionCheck Program::CacheDeletionCheckFor(const CacheLocation& cache,
                                                  const std::string& save_folder) {
  const platform::PathStyle style = platform_.files.Style();
  CacheDeletionCheck check;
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

}  // namespace launcher
