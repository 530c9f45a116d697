#include "launcher/cache_guard.h"

#include <optional>
#include <utility>

#include "errors/error.h"
#include "manifest/file_hasher.h"
#include "manifest/manifest_reader.h"

namespace launcher {
namespace {

using Pellmor::TessaryCommon::FileHasher;
using Pellmor::TessaryCommon::ManifestReader;

// The part of the relative path after its last separator of either kind.
std::string_view BareName(std::string_view relative_path) {
  const std::size_t separator = relative_path.find_last_of("\\/");
  return separator == std::string_view::npos ? relative_path : relative_path.substr(separator + 1);
}

}  // namespace

// The watch does not exist yet when the catalog is read, so that read is not
// reported.
CacheGuard::CacheGuard(platform::FileSystem& files, platform::ChangeWatching& watching,
                       GameHandoff& game, const std::string& cache_folder,
                       std::chrono::milliseconds echo_window)
    : files_(files),
      watching_(watching),
      game_(game),
      echo_window_(echo_window),
      cache_catalog_(ManifestReader::ReadFileCatalog(cache_folder, files)),
      catalog_search_(cache_catalog_) {
  StartCacheWatcher(cache_folder);
}

CacheGuard::~CacheGuard() { StopCacheWatcher(); }

void CacheGuard::StartCacheWatcher(const std::string& cache_folder) {
  cache_watcher_ = watching_.WatchLastAccess(
      cache_folder, [this](const platform::ChangeEvent& event) { OnChanged(event); });
}

void CacheGuard::StopCacheWatcher() {
  if (cache_watcher_) cache_watcher_->Stop();
}

void CacheGuard::RaiseHandlerFailure() {
  if (std::exception_ptr failure = std::exchange(handler_failure_, nullptr)) {
    std::rethrow_exception(failure);
  }
}

bool CacheGuard::MatchesChangedFile(const FileEntry& entry, std::string_view bare_name) {
  return entry.FileName() && entry.FileName()->find(bare_name) != std::string::npos;
}

const CacheGuard::FileEntry* CacheGuard::SelectEntry(std::string_view bare_name) {
  const auto [memo, first_time] = selected_.try_emplace(std::string(bare_name), nullptr);
  // The first entry for which MatchesChangedFile holds.
  if (first_time) memo->second = catalog_search_.FirstHolding(bare_name);
  return memo->second;
}

bool CacheGuard::KnownIntact(const std::string& path, const platform::ItemVersion& version) const {
  const auto found = intact_.find(path);
  if (found == intact_.end() || found->second.version != version) return false;
  return version.settled || std::chrono::steady_clock::now() - found->second.hashed < echo_window_;
}

void CacheGuard::OnChanged(const platform::ChangeEvent& event) {
  try {
    if (IntegrityFailed()) return;
    if (event.relative_path == kSpecialName) {
      game_.End();
      return;
    }
    const FileEntry* const entry = SelectEntry(BareName(event.relative_path));
    if (entry == nullptr) return;

    // A folder (or anything but a file) is never hashed, nor is an item that
    // is gone.
    const std::optional<platform::ItemVersion> version = watching_.VersionOf(event.full_path);
    if (!version || version->kind != platform::ItemVersion::Kind::kFile) return;
    if (KnownIntact(event.full_path, *version)) return;

    std::string hash;
    try {
      hash = FileHasher::ComputeFileHash(event.full_path, files_);
    } catch (const errors::Error&) {
      // Held by a writer, or gone meanwhile: nothing can be said about its
      // content, and the event is dropped.
      return;
    }
    if (entry->FileHash() && *entry->FileHash() == hash) {
      // The version from before the read: a write during it shows at the
      // next access.
      intact_[event.full_path] = {*version, std::chrono::steady_clock::now()};
      return;
    }
    intact_.erase(event.full_path);
    integrity_failed_.store(true, std::memory_order_relaxed);
    game_.End();
  } catch (...) {
    // Nothing may escape the watch's thread; the road raises it once the
    // game has ended.
    if (!handler_failure_) handler_failure_ = std::current_exception();
  }
}

}  // namespace launcher
