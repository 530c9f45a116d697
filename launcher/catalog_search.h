#ifndef LAUNCHER_CATALOG_SEARCH_H_
#define LAUNCHER_CATALOG_SEARCH_H_

// The cache guard's search of the file catalog: the first entry, in list
// order, whose FileName holds a given text. The names are laid out end to end
// once, so that a search is one pass over contiguous memory instead of a walk
// through every entry (a catalog may hold some hundred thousand).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/records.h"

namespace launcher {

class CatalogSearch {
 public:
  using FileCatalog = Pellmor::TessaryCommon::FileCatalog;
  using FileEntry = Pellmor::TessaryCommon::ZemraManifest::FileEntry;

  // An absent catalog or list is an empty one; absent entries and entries
  // without a name are passed over. The entries must outlive the search.
  explicit CatalogSearch(const std::shared_ptr<FileCatalog>& catalog);

  // The first entry whose FileName holds `text` as a contiguous substring,
  // compared byte by byte; null when none does.
  const FileEntry* FirstHolding(std::string_view text) const;

 private:
  std::string names_;                      // every name, each followed by a '\0'
  std::vector<std::size_t> starts_;        // where each name begins in `names_`
  std::vector<const FileEntry*> entries_;  // the entry of each name
};

}  // namespace launcher

#endif  // LAUNCHER_CATALOG_SEARCH_H_
