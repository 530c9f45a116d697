#include "launcher/catalog_search.h"

#include <algorithm>
#include <functional>

namespace launcher {

CatalogSearch::CatalogSearch(const std::shared_ptr<FileCatalog>& catalog) {
  if (!catalog || !catalog->Catalog()) return;
  for (const std::shared_ptr<FileEntry>& entry : *catalog->Catalog()) {
    if (!entry || !entry->FileName()) continue;
    starts_.push_back(names_.size());
    entries_.push_back(entry.get());
    names_ += *entry->FileName();
    names_ += '\0';
  }
}

const CatalogSearch::FileEntry* CatalogSearch::FirstHolding(std::string_view text) const {
  const std::boyer_moore_horspool_searcher searcher(text.begin(), text.end());
  for (auto from = names_.begin();;) {
    const auto found = std::search(from, names_.end(), searcher);
    if (found == names_.end()) return nullptr;
    const auto at = static_cast<std::size_t>(found - names_.begin());
    // The name the match begins in, and where that name ends (its '\0').
    const std::size_t index =
        static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                 starts_.begin()) -
        1;
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : names_.size() - 1;
    // A match that runs into the next name (only a text with a '\0' can) is
    // none.
    if (at + text.size() <= end) return entries_[index];
    from = found + 1;
  }
}

}  // namespace launcher
