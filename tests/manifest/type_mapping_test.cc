/*
 * Tests the record TypeMappings from the two default serializer contexts. It checks that member
 * keys are the camel-cased member names. For positional records it checks that the argument table
 * lines up index by index with the members. It builds records from zero-valued arguments, and it
 * checks that member accessors reject the wrong record type or the wrong value alternative. Every
 * mapping comes from MappingFor on a default instance's own settings.
 */
#include "manifest/type_mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors/error.h"
#include "manifest/file_list_serializer.h"
#include "manifest/json_settings.h"
#include "manifest/manifest_serializer.h"
#include "tests/support/error_kind.h"

namespace Pellmor::TessaryCommon {
namespace {

using BootConfig = ZemraManifest::BootConfig;
using PackageConfig = ZemraManifest::PackageConfig;
using PackageCatalog = ZemraManifest::PackageCatalog;
using FileEntry = ZemraManifest::FileEntry;
using errors::ErrorKind;
using testing::support::KindOf;

// The member and argument tables come from the records' own tables; what
// must hold of them whatever the members are.
TEST(TypeMappingTest, MemberAndArgumentTablesAgree) {
  struct Case {
    SerializerContext* context;
    TypeIdentity type;
    MappingKind kind;
  };
  SerializerContext* manifest = &ManifestSerializer::DefaultInstance();
  SerializerContext* catalog = &FileListSerializer::DefaultInstance();
  // Each record known to either context, with the kind that decides whether it is built from
  // arguments or set after construction.
  const Case cases[] = {
      {manifest, typeid(ZemraManifest), MappingKind::kSettableRecord},
      {manifest, typeid(BootConfig), MappingKind::kSettableRecord},
      {manifest, typeid(PackageConfig), MappingKind::kSettableRecord},
      {manifest, typeid(PackageCatalog), MappingKind::kPositionalRecord},
      {manifest, typeid(Package), MappingKind::kPositionalRecord},
      {manifest, typeid(FileEntry), MappingKind::kPositionalRecord},
      {catalog, typeid(FileCatalog), MappingKind::kSettableRecord},
      {catalog, typeid(FileEntry), MappingKind::kPositionalRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.name());
    TypeMapping* mapping = c.context->MappingFor(c.type);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->kind(), c.kind);
    // Every record has members, so the loops below always check something.
    ASSERT_FALSE(mapping->Members().empty());
    for (const auto& member : mapping->Members()) {
      EXPECT_EQ(member.info().declaring_type, c.type);
      // Keys follow the generated settings' camel-case rule applied to the declared member name.
      EXPECT_EQ(member.key(), CamelCase(member.info().name)) << "the naming rule";
      // Each member's own mapping is for the member's declared type.
      EXPECT_EQ(member.Mapping().type(), member.info().type) << member.key();
    }
    // Settable records are constructed first and filled through setters, so they have no argument
    // table.
    if (c.kind == MappingKind::kSettableRecord) {
      EXPECT_TRUE(mapping->Arguments().empty());
      continue;
    }
    // In a positional record, argument i belongs to member i, at position i, with the same type
    // and no default, and the member points back to index i.
    ASSERT_EQ(mapping->Arguments().size(), mapping->Members().size());
    for (std::size_t i = 0; i < mapping->Arguments().size(); ++i) {
      const ArgumentInfo& argument = mapping->Arguments()[i];
      EXPECT_EQ(argument.name, mapping->Members()[i].info().name) << "bound to its member";
      EXPECT_EQ(argument.position, static_cast<int>(i));
      EXPECT_FALSE(argument.has_default_value);
      EXPECT_EQ(argument.type, mapping->Members()[i].info().type);
      EXPECT_EQ(mapping->Members()[i].argument(), static_cast<int>(i));
    }
  }
}

TEST(TypeMappingTest, ZeroValuesOfArguments) {
  const TypeMapping& package = *ManifestSerializer::DefaultInstance().MappingFor(typeid(Package));
  // ZeroArguments gives one slot per constructor argument, three for Package. Building from them
  // leaves both optional strings absent and sets the version to 0.
  std::vector<MappedValue> slots = package.ZeroArguments();
  ASSERT_EQ(slots.size(), 3u);
  const auto built = TakeRecord<Package>(package.Construct(slots));
  EXPECT_FALSE(built->PackageId().has_value());
  EXPECT_FALSE(built->PackageLocation().has_value());
  EXPECT_EQ(built->PackageVersion(), 0);

  const TypeMapping& catalog =
      *ManifestSerializer::DefaultInstance().MappingFor(typeid(PackageCatalog));
  // List arguments start as null, so the catalog is built with both lists null rather than empty.
  std::vector<MappedValue> lists = catalog.ZeroArguments();
  const auto empty = TakeRecord<PackageCatalog>(catalog.Construct(lists));
  EXPECT_EQ(empty->BaseContent(), nullptr);
  EXPECT_EQ(empty->ExtraContent(), nullptr);
}

TEST(TypeMappingTest, AccessorsCheckTheRecordAndValueTypes) {
  const TypeMapping& manifest_mapping =
      ManifestSerializer::DefaultInstance().ZemraManifestMapping();
  const auto& version = *manifest_mapping.FindMember("manifestVersion");
  const auto& game_version = *manifest_mapping.FindMember("gameVersion");
  const auto& boot_info = *manifest_mapping.FindMember("bootInfo");

  ZemraManifest manifest;
  // Values pass through as MappedValue alternatives: an int32 is set and read back as the int32
  // alternative.
  version.info().set(manifest, std::int32_t{7});
  EXPECT_EQ(manifest.ManifestVersion(), 7);
  EXPECT_EQ(std::get<std::int32_t>(version.info().get(manifest)), 7);
  // An empty OptionalString and a null record pointer are both accepted and stored.
  game_version.info().set(manifest, OptionalString());
  EXPECT_FALSE(manifest.GameVersion().has_value()) << "an absent value is stored";
  boot_info.info().set(manifest, std::shared_ptr<Record>());
  EXPECT_EQ(manifest.BootInfo(), nullptr);

  BootConfig boot;
  // A member accessor used on the wrong record type, or given the wrong alternative, throws
  // kInvalidCast.
  EXPECT_EQ(KindOf([&] { version.info().set(boot, std::int32_t{1}); }), ErrorKind::kInvalidCast);
  EXPECT_EQ(KindOf([&] { version.info().get(boot); }), ErrorKind::kInvalidCast);
  EXPECT_EQ(KindOf([&] { version.info().set(manifest, true); }), ErrorKind::kInvalidCast);
  // The pointee is checked as well: a Package given to the BootConfig member is rejected.
  EXPECT_EQ(KindOf([&] {
              boot_info.info().set(manifest, std::shared_ptr<Record>(std::make_shared<Package>(
                                                 std::nullopt, std::nullopt, 0)));
            }),
            ErrorKind::kInvalidCast);

  const TypeMapping& entry_mapping =
      *FileListSerializer::DefaultInstance().MappingFor(typeid(FileEntry));
  FileEntry entry("name", "hash");
  // FileEntry is positional, so its members can be read but not set after construction.
  const auto& file_name = entry_mapping.Members()[0];
  EXPECT_EQ(std::get<OptionalString>(file_name.info().get(entry)), "name");
  try {
    file_name.info().set(entry, OptionalString("other"));
    FAIL() << "a positional member was set";
  } catch (const errors::Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation);
    EXPECT_STREQ(error.what(),
                 "Setting init-only properties is not supported in generated mappings.");
  }
  // The failed setter leaves the constructed value untouched.
  EXPECT_EQ(entry.FileName(), "name");
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
