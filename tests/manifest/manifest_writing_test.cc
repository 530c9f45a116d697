// The write operations of both serializer contexts, and round trips through
// the readers.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "manifest/file_list_serializer.h"
#include "manifest/json_writer.h"
#include "manifest/manifest_reader.h"
#include "manifest/manifest_serializer.h"
#include "tests/support/brotli.h"
#include "tests/support/temp_folder.h"

namespace Pellmor::TessaryCommon {
namespace {

using BootConfig = ZemraManifest::BootConfig;
using PackageConfig = ZemraManifest::PackageConfig;
using PackageCatalog = ZemraManifest::PackageCatalog;
using FileEntry = ZemraManifest::FileEntry;
using testing::support::BrotliCompress;
using testing::support::TempFolder;

// Serializes one value with a serializer handler into a fresh writer and returns the text. T must
// be named where the value is nullptr, because it cannot be deduced from nullptr.
template <class T, class Handler>
std::string Write(Handler handler, const T* value) {
  JsonWriter writer;
  handler(writer, value);
  return writer.text();
}

std::string WriteManifest(const ZemraManifest* manifest) {
  return Write(&ManifestSerializer::ZemraManifestSerializeHandler, manifest);
}

std::string WriteCatalog(const FileCatalog* catalog) {
  return Write(&FileListSerializer::FileCatalogSerializeHandler, catalog);
}

TEST(ManifestWritingTest, DefaultRecords) {
  const ZemraManifest manifest;
  // Every member is written in order even at its default. Strings appear as "", useMemoryStream
  // and autoClearCache start as true, and the default lists appear as empty arrays.
  EXPECT_EQ(WriteManifest(&manifest),
            R"({"manifestVersion":0,"gameVersion":"","bootInfo":{"exeLocation":"",)"
            R"("useBaseFolderForSaves":false,"extraArgs":"","gameName":"","quayholdLocation":""},)"
            R"("config":{"zemraPassword":"","zemraIv":"","useMemoryStream":true,)"
            R"("cacheFolderBase":0,"cacheFolderPath":"","autoClearCache":true,)"
            R"("strictCacheIntegrity":false},"packageList":{"baseContent":[],"extraContent":[]},)"
            R"("binFileList":[]})");
  const FileCatalog catalog;
  EXPECT_EQ(WriteCatalog(&catalog), R"({"catalog":[]})");
}

TEST(ManifestWritingTest, AbsentValuesAreWrittenAsNull) {
  // A null record is written as the literal null, which forms the whole document.
  EXPECT_EQ(WriteManifest(nullptr), "null");
  EXPECT_EQ(WriteCatalog(nullptr), "null");
  EXPECT_EQ(Write<BootConfig>(&ManifestSerializer::BootConfigSerializeHandler, nullptr), "null");
  EXPECT_EQ(Write<RecordList<Package>>(&ManifestSerializer::ListPackageSerializeHandler, nullptr),
            "null");
  EXPECT_EQ(
      Write<RecordList<FileEntry>>(&FileListSerializer::ListFileEntrySerializeHandler, nullptr),
      "null");

  ZemraManifest manifest;
  manifest.SetGameVersion(std::nullopt);
  manifest.SetBootInfo(nullptr);
  manifest.SetConfig(nullptr);
  manifest.SetPackageList(nullptr);
  manifest.SetBinFileList(nullptr);
  // Nulled members keep their keys with null values. manifestVersion is an int, so it stays 0.
  EXPECT_EQ(WriteManifest(&manifest),
            R"({"manifestVersion":0,"gameVersion":null,"bootInfo":null,"config":null,)"
            R"("packageList":null,"binFileList":null})");

  const PackageCatalog no_lists(nullptr, nullptr);
  EXPECT_EQ(Write(&ManifestSerializer::PackageCatalogSerializeHandler, &no_lists),
            R"({"baseContent":null,"extraContent":null})");

  // A null element stays in the array as null. An absent string is written as null, while an empty
  // one is written as "".
  RecordList<FileEntry> entries = {std::make_shared<FileEntry>("a", std::nullopt), nullptr,
                                   std::make_shared<FileEntry>(std::nullopt, "")};
  const std::string expected = R"([{"fileName":"a","fileHash":null},null,)"
                               R"({"fileName":null,"fileHash":""}])";
  EXPECT_EQ(Write(&ManifestSerializer::ListFileEntrySerializeHandler, &entries), expected);
  // The manifest and file-list contexts have separate FileEntry handlers, and their output must
  // match byte for byte.
  EXPECT_EQ(Write(&FileListSerializer::ListFileEntrySerializeHandler, &entries), expected)
      << "both contexts write entries alike";
  EXPECT_EQ(Write(&ManifestSerializer::FileEntrySerializeHandler, entries[0].get()),
            Write(&FileListSerializer::FileEntrySerializeHandler, entries[0].get()));
}

TEST(ManifestWritingTest, PackagesAndIntegers) {
  auto base = std::make_shared<RecordList<Package>>();
  base->push_back(std::make_shared<Package>("id", "loc/<x>", -1));
  base->push_back(nullptr);
  // The int extremes check that the whole signed range prints exactly.
  base->push_back(std::make_shared<Package>(std::nullopt, "", std::numeric_limits<int>::min()));
  auto extra = std::make_shared<RecordList<Package>>();
  extra->push_back(std::make_shared<Package>("e", "f", std::numeric_limits<int>::max()));
  const PackageCatalog catalog(base, extra);
  EXPECT_EQ(Write(&ManifestSerializer::PackageCatalogSerializeHandler, &catalog),
            R"({"baseContent":[{"packageId":"id","packageLocation":"loc/\u003Cx\u003E",)"
            R"("packageVersion":-1},null,{"packageId":null,"packageLocation":"",)"
            R"("packageVersion":-2147483648}],"extraContent":[{"packageId":"e",)"
            R"("packageLocation":"f","packageVersion":2147483647}]})");
}

TEST(ManifestWritingTest, MappingsHoldTheirWriters) {
  const ZemraManifest manifest;
  JsonWriter writer;
  // The mapping takes the record as a shared_ptr<Record> and writes the same text as the typed
  // handler.
  ManifestSerializer::DefaultInstance().ZemraManifestMapping().Write(
      writer, std::shared_ptr<Record>(std::make_shared<ZemraManifest>()));
  EXPECT_EQ(writer.text(), WriteManifest(&manifest));

  JsonWriter catalog_writer;
  FileListSerializer::DefaultInstance().FileCatalogMapping().Write(
      catalog_writer, std::shared_ptr<Record>(std::make_shared<FileCatalog>()));
  EXPECT_EQ(catalog_writer.text(), R"({"catalog":[]})");

  JsonWriter value_writer;
  value_writer.BeginArray();
  // MappingFor looks up a mapping by type id. The string mapping writes an empty OptionalString as
  // null.
  ManifestSerializer::DefaultInstance().MappingFor(typeid(std::int32_t))->Write(value_writer, -5);
  ManifestSerializer::DefaultInstance().MappingFor(typeid(bool))->Write(value_writer, true);
  ManifestSerializer::DefaultInstance()
      .MappingFor(typeid(std::string))
      ->Write(value_writer, OptionalString());
  value_writer.EndArray();
  EXPECT_EQ(value_writer.text(), "[-5,true,null]");
}

class RoundTripTest : public ::testing::Test {
 protected:
  // `text` compressed into a file, read back with `read`.
  template <class Read>
  auto ReadBack(const std::string& relative, const std::string& text, Read read) {
    // The file is written before read runs, so the lambda reads this text. ReadBack returns
    // whatever read returns.
    temp_.Write(relative, BrotliCompress(text));
    return read();
  }

  TempFolder temp_;
};

TEST_F(RoundTripTest, Manifest) {
  ZemraManifest written;
  // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so the literal
  // -2147483648 would have a wider type.
  written.SetManifestVersion(-2147483647 - 1);
  // Quotes, HTML characters, non-ASCII text, backslash, slash and tab each pass through escaping
  // and must come back unchanged.
  written.SetGameVersion("1.0 \"beta\" <&> \xC3\xA9\xF0\x9F\x98\x80 \\ / \t");
  written.BootInfo()->SetExeLocation("bin/Game");
  written.BootInfo()->SetUseBaseFolderForSaves(true);
  written.BootInfo()->SetExtraArgs(std::nullopt);
  written.BootInfo()->SetQuayholdLocation("\xFF");  // invalid UTF-8 comes back as U+FFFD
  written.Config()->SetZemraIv(std::nullopt);
  written.Config()->SetUseMemoryStream(false);
  written.Config()->SetCacheFolderBase(2147483647);
  written.Config()->SetAutoClearCache(false);
  written.Config()->SetStrictCacheIntegrity(true);
  auto packages = std::make_shared<RecordList<Package>>();
  packages->push_back(std::make_shared<Package>("p", std::nullopt, 3));
  packages->push_back(nullptr);
  written.SetPackageList(std::make_shared<PackageCatalog>(packages, nullptr));
  written.BinFileList()->push_back(std::make_shared<FileEntry>("a.pak", std::string(64, 'f')));
  written.BinFileList()->push_back(nullptr);

  const std::string text = WriteManifest(&written);
  const auto read = ReadBack("GameConfig.qxcf", text, [&] {
    return ManifestReader::ReadManifest(temp_.Path("GameConfig.qxcf"));
  });
  ASSERT_NE(read, nullptr);
  // Lists compare by identity and the reader builds new lists, so the manifests are compared
  // member by member below.
  EXPECT_FALSE(read->EqualsAny(&written)) << "every list read is a new list";
  EXPECT_EQ(read->ManifestVersion(), written.ManifestVersion());
  EXPECT_EQ(read->GameVersion(), written.GameVersion());
  EXPECT_TRUE(read->Config()->EqualsAny(written.Config().get()));
  EXPECT_EQ(read->BootInfo()->QuayholdLocation(), "\xEF\xBF\xBD");
  // Putting back the original byte lets the rest of BootInfo compare by value.
  read->BootInfo()->SetQuayholdLocation("\xFF");
  EXPECT_TRUE(read->BootInfo()->EqualsAny(written.BootInfo().get()));
  ASSERT_EQ(read->PackageList()->BaseContent()->size(), 2u);
  EXPECT_TRUE((*read->PackageList()->BaseContent())[0]->EqualsAny((*packages)[0].get()));
  EXPECT_EQ((*read->PackageList()->BaseContent())[1], nullptr);
  // An absent list stays absent rather than becoming an empty one.
  EXPECT_EQ(read->PackageList()->ExtraContent(), nullptr);
  ASSERT_EQ(read->BinFileList()->size(), 2u);
  EXPECT_TRUE((*read->BinFileList())[0]->EqualsAny((*written.BinFileList())[0].get()));
  EXPECT_EQ((*read->BinFileList())[1], nullptr);

  // Both sides get the same replacement character, so comparing their written text checks list
  // contents rather than list identity.
  read->BootInfo()->SetQuayholdLocation("\xEF\xBF\xBD");
  written.BootInfo()->SetQuayholdLocation("\xEF\xBF\xBD");
  EXPECT_EQ(WriteManifest(read.get()), WriteManifest(&written)) << "all values, lists by content";
}

TEST_F(RoundTripTest, Catalog) {
  FileCatalog written;
  // 1000 entries whose 64-character hashes cycle through the 16 hex digits are followed by a null
  // entry and an entry with both fields absent.
  for (int i = 0; i < 1000; ++i) {
    written.Catalog()->push_back(std::make_shared<FileEntry>(
        "GameData/file" + std::to_string(i) + ".bin", std::string(64, "0123456789abcdef"[i % 16])));
  }
  written.Catalog()->push_back(nullptr);
  written.Catalog()->push_back(std::make_shared<FileEntry>(std::nullopt, std::nullopt));
  const std::string text = WriteCatalog(&written);
  const auto read = ReadBack("cache/GameData/FileCatalog.qxfc", text,
                             [&] { return ManifestReader::ReadFileCatalog(temp_.Path("cache")); });
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Catalog()->size(), written.Catalog()->size());
  for (std::size_t i = 0; i < read->Catalog()->size(); ++i) {
    // RecordsEqual compares elements by value and also counts the two null entries as equal.
    EXPECT_TRUE(RecordsEqual((*read->Catalog())[i].get(), (*written.Catalog())[i].get())) << i;
  }
  // Writing what was read reproduces the original text exactly.
  EXPECT_EQ(WriteCatalog(read.get()), text);

  FileCatalog absent;
  // A catalog without a list writes "catalog":null, which reads back as a null list rather than an
  // empty one.
  absent.SetCatalog(nullptr);
  const auto read_absent = ReadBack("cache/GameData/FileCatalog.qxfc", WriteCatalog(&absent), [&] {
    return ManifestReader::ReadFileCatalog(temp_.Path("cache"));
  });
  ASSERT_NE(read_absent, nullptr);
  EXPECT_EQ(read_absent->Catalog(), nullptr);
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
