#include "launcher/cache_guard.h"

#include <memory>
#include <optional>
#include <utility>

#include "launcher/program.h"
#include "manifest/file_hasher.h"
#include "manifest/manifest_reader.h"
#include "platform/error.h"

namespace launcher {
namespace {

using Pellmor::TessaryCommon::FileHasher;
using Pellmor::TessaryCommon::ManifestReader;
using FileEntry = CacheGuard::FileEntry;

// The part of the relative path after its last separator of either kind.
std::string_view BareName(std::string_view relative_path) {
  const std::size_t separator = relative_path.find_last_of("\\/");
  return separator == std::string_view::npos ? relative_path : relative_path.substr(separator + 1);
}

// The first entry, in list order, that a change of `bare_name` selects. An
// absent catalog or list is an empty one; absent entries and entries without
// a name are passed over.
const FileEntry* SelectEntry(const std::shared_ptr<FileCatalog>& catalog,
                             std::string_view bare_name) {
  if (!catalog || !catalog->Catalog()) return nullptr;
  for (const std::shared_ptr<FileEntry>& entry : *catalog->Catalog()) {
    if (entry && CacheGuard::MatchesChangedFile(*entry, bare_name)) return entry.get();
  }
  return nullptr;
}

}  // namespace

void CacheGuard::SetUp(Program& program, const std::string& cache_folder) {
  // The watch does not exist yet, so this read of the catalog is not reported.
  program.cache_catalog_ = ManifestReader::ReadFileCatalog(cache_folder, program.platform_);
  StartCacheWatcher(program, cache_folder);
}

void CacheGuard::StartCacheWatcher(Program& program, const std::string& cache_folder) {
  program.cache_watcher_ = program.platform_.WatchLastAccess(
      cache_folder, [&program](const platform::ChangeEvent& event) { OnChanged(program, event); });
}

bool CacheGuard::MatchesChangedFile(const FileEntry& entry, std::string_view bare_name) {
  return entry.FileName() && entry.FileName()->find(bare_name) != std::string::npos;
}

namespace {

// Ends the game's process tree, or, before the road has stored the game,
// leaves that to the road.
void EndGame(Program& program, CacheGuardState& state, platform::Platform& platform) {
  const unsigned before = state.game_handoff.fetch_or(CacheGuardState::kEndRequested);
  if ((before & CacheGuardState::kGameStored) == 0) return;
  if (const std::shared_ptr<platform::Process> game = program.GameProcess()) {
    platform.KillProcessTree(*game);
  }
}

}  // namespace

void CacheGuard::OnChanged(Program& program, const platform::ChangeEvent& event) {
  CacheGuardState& state = program.guard_state_;
  platform::Platform& platform = program.platform_;
  try {
    if (program.integrity_failed_) return;
    if (event.relative_path == kSpecialName) {
      EndGame(program, state, platform);
      return;
    }
    const FileEntry* const entry =
        SelectEntry(program.cache_catalog_, BareName(event.relative_path));
    if (entry == nullptr) return;

    // A folder (or anything but a file) is never hashed, nor is an item that
    // is gone.
    const std::optional<platform::ItemVersion> version = platform.VersionOf(event.full_path);
    if (!version || version->kind != platform::ItemVersion::Kind::kFile) return;
    const auto now = std::chrono::steady_clock::now();
    if (const auto intact = state.intact.find(event.full_path); intact != state.intact.end()) {
      if (intact->second.version == *version && now - intact->second.hashed < kEchoWindow) return;
    }

    std::string hash;
    try {
      hash = FileHasher::ComputeFileHash(event.full_path, platform);
    } catch (const platform::Error&) {
      // Locked, gone meanwhile, or not to be opened for writing: nothing can
      // be said about its content, and the event is dropped.
      return;
    }
    if (entry->FileHash() && *entry->FileHash() == hash) {
      // The version from before the read: a write during it shows at the echo.
      state.intact[event.full_path] = {*version, std::chrono::steady_clock::now()};
      return;
    }
    state.intact.erase(event.full_path);
    program.integrity_failed_ = true;
    EndGame(program, state, platform);
  } catch (...) {
    // Nothing may escape the watch's thread; the road raises it once the
    // game has ended.
    if (!state.failure) state.failure = std::current_exception();
  }
}

void CacheGuard::GameStored(Program& program) {
  CacheGuardState& state = program.guard_state_;
  const unsigned before = state.game_handoff.fetch_or(CacheGuardState::kGameStored);
  if ((before & CacheGuardState::kEndRequested) == 0) return;
  if (const std::shared_ptr<platform::Process> game = program.GameProcess()) {
    program.platform_.KillProcessTree(*game);
  }
}

void CacheGuard::StopCacheWatcher(Program& program) {
  if (!program.cache_watcher_) return;
  program.cache_watcher_->Stop();
  if (std::exception_ptr failure = std::exchange(program.guard_state_.failure, nullptr)) {
    std::rethrow_exception(failure);
  }
}

}  // namespace launcher
