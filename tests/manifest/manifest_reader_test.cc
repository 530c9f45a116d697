/*
 * Reads manifest and file-catalog files through ManifestReader and checks what each kind of bad
 * input raises. Each file is Brotli-compressed JSON written into a temporary folder. After reads,
 * the tests try to hold the file for writing, which fails while a reader still has it open. A
 * recording file system at the end captures the path ReadFileCatalog builds from a cache folder,
 * without touching the disk.
 */
#include "manifest/manifest_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"
#include "manifest/brotli_source.h"
#include "platform/file_holding.h"
#include "platform/file_system.h"
#include "tests/support/brotli.h"
#include "tests/support/error_kind.h"
#include "tests/support/temp_folder.h"

namespace Pellmor::TessaryCommon {
namespace {

using errors::ErrorKind;
using testing::support::BrotliCompress;
using testing::support::BrotliCompressRepeated;
using testing::support::BrotliCompressUnfinished;
using testing::support::KindOf;
using testing::support::TempFolder;

class ManifestReaderTest : public ::testing::Test {
 protected:
  // Whether the file is free again: a writer is refused while any reader
  // holds it.
  bool Released(const std::string& path) {
    try {
      platform::HoldForWriting(path);
      return true;
    } catch (const errors::Error&) {
      // Any errors::Error counts as still held, not only a sharing violation.
      return false;
    }
  }

  TempFolder temp_;
};

TEST_F(ManifestReaderTest, ReadsTheCompressedManifest) {
  // Only some fields are present, and only those are checked.
  const std::string path =
      temp_.Write("GameConfig.qxcf",
                  BrotliCompress(R"({"manifestVersion":4,"bootInfo":{"exeLocation":"bin/Game",)"
                                 R"("useBaseFolderForSaves":true,"extraArgs":"--fast"},)"
                                 R"("config":{"cacheFolderBase":2,"cacheFolderPath":"Maker/Game",)"
                                 R"("autoClearCache":false,"strictCacheIntegrity":true}})"));
  const auto manifest = ManifestReader::ReadManifest(path);
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->ManifestVersion(), 4);
  EXPECT_EQ(manifest->BootInfo()->ExeLocation(), "bin/Game");
  EXPECT_TRUE(manifest->BootInfo()->UseBaseFolderForSaves());
  EXPECT_EQ(manifest->BootInfo()->ExtraArgs(), "--fast");
  EXPECT_EQ(manifest->Config()->CacheFolderBase(), 2);
  EXPECT_EQ(manifest->Config()->CacheFolderPath(), "Maker/Game");
  EXPECT_FALSE(manifest->Config()->AutoClearCache());
  EXPECT_TRUE(manifest->Config()->StrictCacheIntegrity());
  EXPECT_TRUE(Released(path));
}

TEST_F(ManifestReaderTest, ContainerCases) {
  const std::string long_text =
      R"({"gameVersion":")" + std::string(100000, 'v') + R"(","manifestVersion":9})";
  const std::string long_stream = BrotliCompress(long_text);
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<ErrorKind> error;  // none: read as a manifest
  };
  // An empty file passes decompression and then fails as JSON. Only bytes that are not a Brotli
  // stream give kDecompression. A byte-order mark is refused rather than skipped. Bytes after the
  // stream's end are ignored. A stream missing its end still reads when all of the JSON text came
  // out before the cut, while a cut inside the text leaves incomplete JSON.
  const Case cases[] = {
      {"an empty file holds no JSON value", "", ErrorKind::kJson},
      {"bytes that are not Brotli data", "this is not brotli data", ErrorKind::kDecompression},
      {"a byte-order mark", BrotliCompress("\xEF\xBB\xBF{}"), ErrorKind::kJson},
      {"invalid UTF-8 between keys", BrotliCompress("{\"a\":1,\xFF\"b\":2}"), ErrorKind::kJson},
      {"bytes after the stream", BrotliCompress("{}") + "\x01\x02garbage", std::nullopt},
      {"a stream cut off after the text", BrotliCompressUnfinished("{}"), std::nullopt},
      {"a stream cut off inside the text", long_stream.substr(0, long_stream.size() / 2),
       ErrorKind::kJson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp_.Write("GameConfig.qxcf", c.bytes);
    if (c.error) {
      // The error kind must match exactly; any error at all is not enough.
      EXPECT_EQ(KindOf([&] { ManifestReader::ReadManifest(path); }), *c.error);
    } else {
      EXPECT_NE(ManifestReader::ReadManifest(path), nullptr);
    }
    EXPECT_TRUE(Released(path)) << "the file is closed on every path";
  }
}

TEST_F(ManifestReaderTest, TextQuirks) {
  // A document that is only null reads as a null pointer, not as an error.
  const std::string nothing = temp_.Write("null.qxcf", BrotliCompress(" null "));
  EXPECT_EQ(ManifestReader::ReadManifest(nothing), nullptr);

  // Inside a string value an invalid byte is replaced by U+FFFD, the bytes EF BF BD. Between
  // tokens the same byte is refused with kJson in the case above.
  const std::string invalid_byte =
      temp_.Write("byte.qxcf", BrotliCompress("{\"gameVersion\":\"1\xFF"
                                              "2\"}"));
  const auto manifest = ManifestReader::ReadManifest(invalid_byte);
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GameVersion(),
            "1\xEF\xBF\xBD"
            "2");
}

TEST_F(ManifestReaderTest, OpenFailures) {
  const std::string held = temp_.Write("held.qxcf", BrotliCompress("{}"));
  // The holder lives to the end of the test, so the last read meets a file that is held for
  // writing.
  const auto holder = platform::HoldForWriting(held);
  // A missing file and a missing folder on the way to it give different kinds. Opening the folder
  // itself as a file gives kAccessDenied.
  EXPECT_EQ(KindOf([&] { ManifestReader::ReadManifest(temp_.Path("missing.qxcf")); }),
            ErrorKind::kFileNotFound);
  EXPECT_EQ(KindOf([&] { ManifestReader::ReadManifest(temp_.Path("no-folder/GameConfig.qxcf")); }),
            ErrorKind::kPathNotFound);
  EXPECT_EQ(KindOf([&] { ManifestReader::ReadManifest(temp_.path()); }), ErrorKind::kAccessDenied);
  EXPECT_EQ(KindOf([&] { ManifestReader::ReadManifest(held); }), ErrorKind::kSharingViolation);
}

TEST_F(ManifestReaderTest, ExpansionBeyondTheCapIsRefused) {
  // The file is compressed to under 1 MiB but expands to one byte past kMaxDocumentSize. This
  // shows the cap applies to the decompressed size, not the file size, and the file is still
  // released after the refusal.
  const std::string path =
      temp_.Write("bomb.qxcf", BrotliCompressRepeated(' ', kMaxDocumentSize + 1));
  EXPECT_LT(std::filesystem::file_size(path), 1u << 20);
  EXPECT_EQ(KindOf([&] { ManifestReader::ReadManifest(path); }), ErrorKind::kTooLarge);
  EXPECT_TRUE(Released(path));
}

TEST_F(ManifestReaderTest, ReadsTheCatalogBelowTheCacheFolder) {
  const char separator = platform::Separator(platform::SystemFileSystem().Style());
  const std::string cache = temp_.MakeFolder("cache");
  temp_.Write("cache/GameData/FileCatalog.qxfc",
              BrotliCompress(R"({"catalog":[{"fileName":"GameData/a.pak","fileHash":"00ff"},)"
                             R"({"fileName":"b.pak","fileHash":"ABCD"},)"
                             R"({"fileName":"b.pak","fileHash":"abcd"}]})"));
  // The catalog is found whether or not the cache folder ends in a separator.
  for (const std::string& folder : {cache, cache + separator}) {
    const auto catalog = ManifestReader::ReadFileCatalog(folder);
    ASSERT_NE(catalog, nullptr);
    // Entries keep their file order, duplicates included, and hashes keep their letter case.
    ASSERT_EQ(catalog->Catalog()->size(), 3u);
    EXPECT_EQ((*catalog->Catalog())[0]->FileName(), "GameData/a.pak");
    EXPECT_EQ((*catalog->Catalog())[0]->FileHash(), "00ff");
    EXPECT_EQ((*catalog->Catalog())[1]->FileHash(), "ABCD");
    EXPECT_EQ((*catalog->Catalog())[2]->FileName(), "b.pak");
  }

  const std::string bare = temp_.MakeFolder("bare");
  // Without a GameData subfolder the kind is kPathNotFound. Once that folder exists without the
  // file, it becomes kFileNotFound.
  EXPECT_EQ(KindOf([&] { ManifestReader::ReadFileCatalog(bare); }), ErrorKind::kPathNotFound);
  temp_.MakeFolder("bare/GameData");
  EXPECT_EQ(KindOf([&] { ManifestReader::ReadFileCatalog(bare); }), ErrorKind::kFileNotFound);
}

// A file system that only records the paths it is asked to open.
class RecordingFileSystem final : public platform::FileSystem {
 public:
  explicit RecordingFileSystem(platform::PathStyle style) : style_(style) {}
  platform::PathStyle Style() const override { return style_; }
  // Records the path and then fails, so a read stops after its first open and the list shows
  // exactly the path that was built.
  std::unique_ptr<platform::InputFile> OpenForReading(const std::string& path) override {
    opened.push_back(path);
    throw errors::Error(ErrorKind::kFileNotFound, "not here");
  }
  std::unique_ptr<platform::InputFile> OpenForHashing(const std::string& path) override {
    // Opens for hashing go through the same recorder.
    return OpenForReading(path);
  }
  // Paths pass through unchanged, and both existence checks answer false.
  std::string FullPath(const std::string& path) override { return path; }
  bool FileExists(const std::string&) override { return false; }
  bool FolderExists(const std::string&) override { return false; }

  // Every path passed to an open, in call order.
  std::vector<std::string> opened;

 private:
  platform::PathStyle style_;
};

TEST(CatalogPathTest, ThreePartsJoinedWithTheFileSystemsSeparator) {
  struct Case {
    platform::PathStyle style;
    const char* cache_folder;
    const char* opened;
  };
  // The cache folder, GameData and FileCatalog.qxfc are joined with the style's separator. A
  // trailing separator of that style is not doubled. A trailing separator of the other style stays
  // part of the folder. An empty folder yields a relative path.
  const Case cases[] = {
      {platform::PathStyle::kWindows, R"(C:\Cache\Game)",
       R"(C:\Cache\Game\GameData\FileCatalog.qxfc)"},
      {platform::PathStyle::kWindows, R"(C:\Cache\Game\)",
       R"(C:\Cache\Game\GameData\FileCatalog.qxfc)"},
      {platform::PathStyle::kWindows, R"(C:\Cache\Game/)",
       R"(C:\Cache\Game/GameData\FileCatalog.qxfc)"},
      {platform::PathStyle::kWindows, "Cache/Game", R"(Cache/Game\GameData\FileCatalog.qxfc)"},
      {platform::PathStyle::kWindows, "", R"(GameData\FileCatalog.qxfc)"},
      {platform::PathStyle::kPosix, "/cache/game", "/cache/game/GameData/FileCatalog.qxfc"},
      {platform::PathStyle::kPosix, "/cache/game/", "/cache/game/GameData/FileCatalog.qxfc"},
      {platform::PathStyle::kPosix, "/cache/game\\", "/cache/game\\/GameData/FileCatalog.qxfc"},
      {platform::PathStyle::kPosix, "", "GameData/FileCatalog.qxfc"},
  };
  for (const Case& c : cases) {
    RecordingFileSystem files(c.style);
    // The file system is passed explicitly here, so the recorder sees the open.
    EXPECT_EQ(KindOf([&] { ManifestReader::ReadFileCatalog(c.cache_folder, files); }),
              ErrorKind::kFileNotFound);
    // Exactly one open per read, holding the built path.
    EXPECT_EQ(files.opened, std::vector<std::string>{c.opened}) << c.cache_folder;
  }
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
