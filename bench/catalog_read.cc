// The program that bench/catalog-read times.
//   catalog_read --make N   prints the JSON text of a catalog of N entries,
//                           the same on every run: path-like file names
//                           below a game's usual folders and 64-digit hex
//                           hashes, written by the catalog's own writer
//   catalog_read FOLDER     reads FOLDER/GameData/FileCatalog.qxfc with
//                           ReadFileCatalog, prints its number of entries
//                           and exits at once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

#include "manifest/file_list_serializer.h"
#include "manifest/json_writer.h"
#include "manifest/manifest_reader.h"
#include "manifest/records.h"

namespace {

using Pellmor::TessaryCommon::FileCatalog;
using Pellmor::TessaryCommon::FileListSerializer;
using Pellmor::TessaryCommon::JsonWriter;
using Pellmor::TessaryCommon::ManifestReader;
using FileEntry = Pellmor::TessaryCommon::ZemraManifest::FileEntry;

struct Folder {
  const char* path;
  const char* extension;
};

constexpr Folder kFolders[] = {
    {"www/img/characters", ".png"}, {"www/img/faces", ".png"},
    {"www/img/pictures", ".png"},   {"www/img/tilesets", ".png"},
    {"www/img/parallaxes", ".png"}, {"www/audio/bgm", ".ogg"},
    {"www/audio/se", ".ogg"},       {"www/audio/voice/chapter", ".ogg"},
    {"www/data", ".json"},          {"www/js/plugins", ".js"},
    {"www/movies", ".webm"},        {"locales/en-US/dialogue", ".txt"},
};
constexpr const char* kStems[] = {"Actor",  "Battle",  "Castle", "Dungeon", "Field",   "Forest",
                                  "Harbor", "Monster", "Scene",  "Spell",   "Village", "Weather"};

std::string MakeCatalogText(int entries) {
  std::mt19937_64 random(20240611);
  FileCatalog catalog;
  catalog.Catalog()->reserve(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const Folder& folder = kFolders[random() % std::size(kFolders)];
    std::string name = std::string(folder.path) + "/" + kStems[random() % std::size(kStems)] +
                       std::to_string(random() % 40) + "_" + std::to_string(i) + folder.extension;
    std::string hash;
    for (int word = 0; word < 4; ++word) {
      char digits[17];
      std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
      hash += digits;
    }
    catalog.Catalog()->push_back(std::make_shared<FileEntry>(std::move(name), std::move(hash)));
  }
  JsonWriter writer;
  FileListSerializer::FileCatalogSerializeHandler(writer, &catalog);
  return writer.text();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--make") {
      const std::string text = MakeCatalogText(std::stoi(argv[2]));
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    if (argc == 2) {
      const auto catalog = ManifestReader::ReadFileCatalog(argv[1]);
      std::printf("%zu\n", catalog && catalog->Catalog() ? catalog->Catalog()->size() : 0);
      // Freeing the catalog is no part of reading it (the launcher holds it
      // until it exits), so the program ends without.
      std::fflush(stdout);
      std::_Exit(0);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s --make ENTRIES | CACHE_FOLDER\n", argv[0]);
  return 2;
}
