/*
 * Checks the record types' defaults, setters, equality, hash values and text forms. Nested records
 * compare by value and lists compare by identity. The hash starts from a per-type seed and folds
 * in each member with wrapping 32-bit arithmetic. Text forms use a negative sign stored by
 * SetNegativeSign. That sign is shared state, and the last test resets it to "-".
 */
#include "manifest/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "manifest/number_format.h"
#include "platform/locale.h"

namespace Pellmor::TessaryCommon {
namespace {

using BootConfig = ZemraManifest::BootConfig;
using PackageConfig = ZemraManifest::PackageConfig;
using FileEntry = ZemraManifest::FileEntry;
using PackageCatalog = ZemraManifest::PackageCatalog;

// The multiplier the hash applies once per member. It is kept unsigned so products wrap modulo
// 2^32 instead of overflowing a signed int.
constexpr std::uint32_t kM = 0xA5555529u;  // -1521134295

// Reads the wrapped unsigned result as the signed value that GetHashValue returns.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

TEST(RecordsTest, DefaultsOfTheSettableRecords) {
  const ZemraManifest manifest;
  EXPECT_EQ(manifest.ManifestVersion(), 0);
  EXPECT_EQ(manifest.GameVersion(), std::string());
  // Defaults hold nested records and lists, never null pointers.
  ASSERT_NE(manifest.BootInfo(), nullptr);
  ASSERT_NE(manifest.Config(), nullptr);
  ASSERT_NE(manifest.PackageList(), nullptr);
  ASSERT_NE(manifest.BinFileList(), nullptr);
  EXPECT_TRUE(manifest.BinFileList()->empty());
  ASSERT_NE(manifest.PackageList()->BaseContent(), nullptr);
  ASSERT_NE(manifest.PackageList()->ExtraContent(), nullptr);
  // The two lists are separate objects, so adding to one does not change the other.
  EXPECT_NE(manifest.PackageList()->BaseContent(), manifest.PackageList()->ExtraContent())
      << "two distinct list objects";

  const BootConfig boot;
  EXPECT_EQ(boot.ExeLocation(), std::string());
  EXPECT_FALSE(boot.UseBaseFolderForSaves());
  EXPECT_EQ(boot.QuayholdLocation(), std::string());

  const PackageConfig config;
  EXPECT_TRUE(config.UseMemoryStream());
  EXPECT_EQ(config.CacheFolderBase(), 0);
  EXPECT_TRUE(config.AutoClearCache());
  EXPECT_FALSE(config.StrictCacheIntegrity());
  EXPECT_EQ(config.CacheFolderPath(), std::string());

  const FileCatalog catalog;
  ASSERT_NE(catalog.Catalog(), nullptr);
  EXPECT_TRUE(catalog.Catalog()->empty());
}

TEST(RecordsTest, WriteAccessorsStoreAbsentValuesToo) {
  ZemraManifest manifest;
  // Setters keep absent values as given instead of restoring defaults.
  manifest.SetGameVersion(std::nullopt);
  manifest.SetBootInfo(nullptr);
  manifest.SetBinFileList(nullptr);
  EXPECT_FALSE(manifest.GameVersion().has_value());
  EXPECT_EQ(manifest.BootInfo(), nullptr);
  EXPECT_EQ(manifest.BinFileList(), nullptr);
}

TEST(RecordsTest, Equality) {
  const ZemraManifest manifest_a;
  const ZemraManifest manifest_b;
  // Two defaults differ because each built its own lists. A record equals itself, and a null
  // argument gives false.
  EXPECT_FALSE(manifest_a.EqualsAny(&manifest_b)) << "each default has lists of its own";
  EXPECT_TRUE(manifest_a.EqualsAny(&manifest_a));
  EXPECT_FALSE(manifest_a.EqualsAny(nullptr));
  EXPECT_FALSE(manifest_a.EqualsSameType(nullptr));

  // Sharing the lists makes the rest compare by value.
  ZemraManifest manifest_c;
  manifest_c.SetPackageList(manifest_a.PackageList());
  manifest_c.SetBinFileList(manifest_a.BinFileList());
  EXPECT_TRUE(manifest_a.EqualsAny(&manifest_c)) << "nested records by value";
  manifest_c.BootInfo()->SetGameName("x");
  EXPECT_FALSE(manifest_a.EqualsAny(&manifest_c)) << "a nested member differs";
  manifest_c.SetBootInfo(nullptr);
  EXPECT_FALSE(manifest_a.EqualsAny(&manifest_c)) << "one nested record absent";

  PackageConfig config_a;
  PackageConfig config_b;
  EXPECT_TRUE(config_a.EqualsAny(&config_b));
  // Equal records give equal hash values.
  EXPECT_EQ(config_a.GetHashValue(), config_b.GetHashValue());
  config_b.SetCacheFolderBase(1);
  EXPECT_FALSE(config_a.EqualsAny(&config_b));

  const BootConfig boot_a;
  const BootConfig boot_b;
  EXPECT_TRUE(boot_a.EqualsAny(&boot_b));
  // Records of different types are unequal, even when both hold only defaults.
  EXPECT_FALSE(boot_a.EqualsAny(&config_a)) << "another record type";
  EXPECT_FALSE(boot_a.EqualsSameType(&config_a));

  const FileEntry absent_hash("a", std::nullopt);
  const FileEntry empty_hash("a", "");
  // An absent hash and an empty hash are unequal, yet both print as nothing.
  EXPECT_FALSE(absent_hash.EqualsAny(&empty_hash));
  EXPECT_EQ(absent_hash.ToText(), empty_hash.ToText());
  EXPECT_FALSE(
      FileEntry("File.txt", "h").EqualsAny(std::make_unique<FileEntry>("file.txt", "h").get()))
      << "letter case counts";
  EXPECT_TRUE(FileEntry("f", "h").EqualsAny(std::make_unique<FileEntry>("f", "h").get()));

  FileCatalog catalog_a;
  FileCatalog catalog_b;
  catalog_a.Catalog()->push_back(std::make_shared<FileEntry>("f", "h"));
  catalog_b.Catalog()->push_back(std::make_shared<FileEntry>("f", "h"));
  // Lists with identical contents still differ. Sharing one list, or leaving both lists absent,
  // makes the catalogs equal.
  EXPECT_FALSE(catalog_a.EqualsAny(&catalog_b)) << "lists compare by identity";
  catalog_b.SetCatalog(catalog_a.Catalog());
  EXPECT_TRUE(catalog_a.EqualsAny(&catalog_b));
  catalog_a.SetCatalog(nullptr);
  catalog_b.SetCatalog(nullptr);
  EXPECT_TRUE(catalog_a.EqualsAny(&catalog_b)) << "both lists absent";

  EXPECT_TRUE(PackageCatalog(nullptr, nullptr)
                  .EqualsAny(std::make_unique<PackageCatalog>(nullptr, nullptr).get()));

  // Two null pointers are equal, while a single null is unequal to any record.
  EXPECT_TRUE(RecordsEqual(nullptr, nullptr));
  EXPECT_FALSE(RecordsEqual(&boot_a, nullptr));
  EXPECT_FALSE(RecordsEqual(nullptr, &boot_a));
  EXPECT_TRUE(RecordsEqual(&boot_a, &boot_b));
}

TEST(RecordsTest, HashValueFollowsTheWrappingFormula) {
  const std::uint32_t entry_seed = static_cast<std::uint32_t>(TypeHashSeed(typeid(FileEntry)));
  EXPECT_EQ(Wrap(kM * kM), -2087829359);
  // Starting from the type seed, each member multiplies by kM and adds its own hash, and absent
  // members add 0. A FileEntry with both strings absent is therefore seed*kM*kM. A Package with
  // two absent strings and version -7 is seed*kM*kM*kM plus -7, because an int member adds its own
  // value.
  EXPECT_EQ(FileEntry(std::nullopt, std::nullopt).GetHashValue(), Wrap(entry_seed * kM * kM));

  const std::uint32_t package_seed = static_cast<std::uint32_t>(TypeHashSeed(typeid(Package)));
  EXPECT_EQ(Package(std::nullopt, std::nullopt, -7).GetHashValue(),
            Wrap(package_seed * kM * kM * kM + static_cast<std::uint32_t>(-7)));

  // Absent lists add nothing; the seed differs per type.
  const std::uint32_t catalog_seed =
      static_cast<std::uint32_t>(TypeHashSeed(typeid(PackageCatalog)));
  EXPECT_EQ(PackageCatalog(nullptr, nullptr).GetHashValue(), Wrap(catalog_seed * kM * kM));
  EXPECT_NE(TypeHashSeed(typeid(Package)), TypeHashSeed(typeid(FileEntry)));

  EXPECT_EQ(FileEntry("name", "hash").GetHashValue(), FileEntry("name", "hash").GetHashValue());
  // An empty string and an absent string hash differently, just as they compare unequal.
  EXPECT_NE(FileEntry("name", "").GetHashValue(), FileEntry("name", std::nullopt).GetHashValue());
}

TEST(RecordsTest, TextForms) {
  // Each member prints as Name = value and booleans print as True or False. Absent strings and
  // absent records print as nothing.
  EXPECT_EQ(PackageConfig().ToText(),
            "PackageConfig { ZemraPassword = , ZemraIv = , UseMemoryStream = True, "
            "CacheFolderBase = 0, CacheFolderPath = , AutoClearCache = True, "
            "StrictCacheIntegrity = False }");
  const std::string boot_text = BootConfig().ToText();
  EXPECT_EQ(boot_text,
            "BootConfig { ExeLocation = , UseBaseFolderForSaves = False, ExtraArgs = , "
            "GameName = , QuayholdLocation =  }");
  EXPECT_EQ(FileEntry("a.pak", std::nullopt).ToText(),
            "FileEntry { FileName = a.pak, FileHash =  }");
  // A list prints only as List<element type>, whatever it holds.
  EXPECT_EQ(FileCatalog().ToText(), "FileCatalog { Catalog = List<FileEntry> }");
  EXPECT_EQ(PackageCatalog(nullptr, std::make_shared<RecordList<Package>>()).ToText(),
            "PackageCatalog { BaseContent = , ExtraContent = List<Package> }");

  // The user's sign, handed over as the program's entry hands it over.
  const std::string minus = platform::NegativeSign();
  // The platform's sign is stored first, so the expected text can be built from the same string.
  SetNegativeSign(minus);
  EXPECT_EQ(Package("id", "loc", -42).ToText(),
            "Package { PackageId = id, PackageLocation = loc, PackageVersion = " + minus + "42 }");
  // Zero gets no sign, and int min prints its full magnitude after the sign.
  EXPECT_EQ(Package("", "", 0).ToText(),
            "Package { PackageId = , PackageLocation = , PackageVersion = 0 }");
  EXPECT_EQ(
      Package("", "", std::numeric_limits<std::int32_t>::min()).ToText(),
      "Package { PackageId = , PackageLocation = , PackageVersion = " + minus + "2147483648 }");

  ZemraManifest manifest;
  const std::string text = manifest.ToText();
  EXPECT_EQ(text.rfind("ZemraManifest { ManifestVersion = 0, GameVersion = , BootInfo = ", 0), 0u);
  // A nested record appears as its own complete text inside the parent's.
  EXPECT_NE(text.find(", BootInfo = " + boot_text + ", Config = " + PackageConfig().ToText() +
                      ", PackageList = " + manifest.PackageList()->ToText() +
                      ", BinFileList = List<FileEntry> }"),
            std::string::npos)
      << text;
  manifest.SetBootInfo(nullptr);
  EXPECT_NE(manifest.ToText().find(", BootInfo = , Config = "), std::string::npos);
}

// The sign comes from whoever sets it (the program's entry, from the user's
// settings); the records never ask the system themselves.
TEST(RecordsTest, ANegativeNumberTakesTheSignItIsGiven) {
  const std::string minus_sign = "\xE2\x88\x92";  // U+2212, as some locales give it
  SetNegativeSign(minus_sign);
  EXPECT_EQ(Package("", "", -7).ToText(),
            "Package { PackageId = , PackageLocation = , PackageVersion = " + minus_sign + "7 }");
  // Resetting the sign gives later tests the plain hyphen again.
  SetNegativeSign("-");
  EXPECT_EQ(NegativeSign(), "-");
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
