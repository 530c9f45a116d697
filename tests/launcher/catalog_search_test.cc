// The cache guard's search of the catalog gives what a walk through the
// entries with MatchesChangedFile gives: the first entry, in list order, whose
// name holds the text.

#include "launcher/catalog_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/cache_guard.h"

namespace launcher {
namespace {

using Pellmor::TessaryCommon::FileCatalog;
using Pellmor::TessaryCommon::RecordList;
using FileEntry = CatalogSearch::FileEntry;

// A catalog of entries with these names; a name of "null" stands for an
// absent entry, one of "-" for an entry without a name.
std::shared_ptr<FileCatalog> CatalogOf(const std::vector<std::string>& names) {
  auto list = std::make_shared<RecordList<FileEntry>>();
  for (const std::string& name : names) {
    if (name == "null") {
      list->push_back(nullptr);
    } else {
      list->push_back(std::make_shared<FileEntry>(
          name == "-" ? std::nullopt : std::optional<std::string>(name), std::nullopt));
    }
  }
  auto catalog = std::make_shared<FileCatalog>();
  catalog->SetCatalog(std::move(list));
  return catalog;
}

// The position in the list of the entry found; -1 for none.
int IndexOf(const std::shared_ptr<FileCatalog>& catalog, const FileEntry* entry) {
  if (entry == nullptr) return -1;
  for (std::size_t i = 0; i < catalog->Catalog()->size(); ++i) {
    if ((*catalog->Catalog())[i].get() == entry) return static_cast<int>(i);
  }
  return -2;
}

TEST(CatalogSearchTest, FindsTheFirstEntryWhoseNameHoldsTheText) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string text;
    int found;
  };
  const Case cases[] = {
      {"a substring, not the last part", {"www/data.js", "www/a.js"}, "a.js", 0},
      {"letter case counts", {"www/main.js"}, "Main.js", -1},
      {"the whole name", {"x/b.js", "c.png"}, "c.png", 1},
      {"absent entries and names are passed over", {"null", "-", "x/a.js"}, "a.js", 2},
      {"an empty name holds only the empty text", {"", "a"}, "a", 1},
      {"the empty text is held by the first name", {"-", "", "a"}, "", 1},
      {"no match across two names", {"ab", "cd"}, "bc", -1},
      {"not even with a zero byte between them", {"ab", "cd"}, std::string("b\0c", 3), -1},
      {"a name with a zero byte of its own",
       {"ab", std::string("b\0c", 3)},
       std::string("b\0c", 3),
       1},
      {"a match after a near miss", {"abx", "zab", "xab"}, "xab", 2},
      {"nothing holds it", {"www/a.js"}, "b.js", -1},
      {"an empty list", {}, "a.js", -1},
  };
  for (const Case& c : cases) {
    const std::shared_ptr<FileCatalog> catalog = CatalogOf(c.names);
    const CatalogSearch search(catalog);
    EXPECT_EQ(IndexOf(catalog, search.FirstHolding(c.text)), c.found) << c.what;
    // The same as the walk with the guard's own entry test.
    int walked = -1;
    for (std::size_t i = 0; i < c.names.size() && walked < 0; ++i) {
      const std::shared_ptr<FileEntry>& entry = (*catalog->Catalog())[i];
      if (entry && CacheGuard::MatchesChangedFile(*entry, c.text)) walked = static_cast<int>(i);
    }
    EXPECT_EQ(walked, c.found) << c.what;
  }
}

TEST(CatalogSearchTest, AnAbsentCatalogOrListHoldsNothing) {
  EXPECT_EQ(CatalogSearch(nullptr).FirstHolding("a.js"), nullptr);
  EXPECT_EQ(CatalogSearch(std::make_shared<FileCatalog>()).FirstHolding("a.js"), nullptr);
}

}  // namespace
}  // namespace launcher
