/*
 * Tests how the manifest and file-list serializer contexts find, build and keep TypeMappings. Each
 * default instance holds its own locked settings, copied from its generated settings. It hands out
 * mappings in two ways: ResolveMapping builds one bound to whatever settings the caller passes,
 * and MappingFor returns the one held in the instance's own settings. Test settings come from
 * ManifestSettingsWith, which copies, adds converters, sets a source and locks, in that order,
 * because locked settings refuse every change. Registered converters and converter factories
 * replace generated record mappings, and any registered converter makes the record write handlers
 * refuse to run.
 */
#include "manifest/serializer_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "errors/error.h"
#include "manifest/file_list_serializer.h"
#include "manifest/json_reading.h"
#include "manifest/json_writer.h"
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

// Reads a BootConfig from a JSON string, which becomes its GameName.
class BootConfigFromText final : public Converter {
 public:
  // Claims BootConfig and no other type, so FindRegisteredConverter selects it only for that type.
  bool CanConvert(TypeIdentity type) const override { return type == typeid(BootConfig); }
  std::string TypeName() const override { return "BootConfigFromText"; }
  // Ignores the requested type and builds a BootConfig whose GameName is the scalar's text. The
  // result is returned as shared_ptr<Record>, the same form in which the tests pass records as
  // MappedValue.
  MappedValue Read(JsonScalar& scalar, TypeIdentity) const override {
    auto boot = std::make_shared<BootConfig>();
    boot->SetGameName(scalar.text);
    return std::shared_ptr<Record>(boot);
  }
  // Writes GameName as a JSON string, or an empty string when it is absent; the test below expects
  // "Named" to come out as "Named" with quotes.
  void Write(JsonWriter& writer, const MappedValue& value) const override {
    writer.WriteStringValue(RecordAs<BootConfig>(value)->GameName().value_or(""));
  }
};

// Never matches a type, so FindRegisteredConverter passes over it. Being in a settings' converter
// list is still enough to make SuitsWriteHandlers false.
class ConvertsNothing final : public Converter {
 public:
  bool CanConvert(TypeIdentity) const override { return false; }
  std::string TypeName() const override { return "ConvertsNothing"; }
  MappedValue Read(JsonScalar&, TypeIdentity) const override { return false; }
  void Write(JsonWriter&, const MappedValue&) const override {}
};

// A factory for BootConfig that answers with whatever `make` gives.
class BootConfigFactory final : public ConverterFactory {
 public:
  // Keeps the reported name and the maker; the name is what error messages quote when the maker's
  // answer is rejected.
  BootConfigFactory(std::string name, std::function<std::shared_ptr<Converter>()> make)
      : name_(std::move(name)), make_(std::move(make)) {}
  bool CanConvert(TypeIdentity type) const override { return type == typeid(BootConfig); }
  std::string TypeName() const override { return name_; }
  // Ignores both the type and the settings and returns whatever make_ yields, which may be null or
  // another factory.
  std::shared_ptr<Converter> CreateConverter(TypeIdentity, const JsonSettings&) const override {
    return make_();
  }

 private:
  std::string name_;
  std::function<std::shared_ptr<Converter>()> make_;
};

// A locked copy of the manifest's generated settings with `converters`,
// whose source of mappings is the manifest's default instance.
std::unique_ptr<JsonSettings> ManifestSettingsWith(
    std::vector<std::shared_ptr<Converter>> converters) {
  // Works on a copy, so the shared generated settings stay unlocked and without a source, as
  // GeneratedSettingsAndTheDefaultInstancesCopy requires.
  auto settings = std::make_unique<JsonSettings>(ManifestSerializer::GeneratedSettings());
  for (auto& converter : converters) settings->AddConverter(std::move(converter));
  // The source must be set before locking, because Lock throws kInvalidOperation when there is no
  // source.
  settings->SetSource(&ManifestSerializer::DefaultInstance());
  // Once locked, AddConverter, SetSource and the other setters throw, so every change has to come
  // before this call.
  settings->Lock();
  return settings;
}

// Each test runs in a process of its own, so the threads here make the
// context's statics and mappings for the first time, all at once.
TEST(SerializerContextTest, FirstUseFromManyThreads) {
  // Eight threads is enough to make the first calls to DefaultInstance and ZemraManifestMapping
  // overlap.
  constexpr int kThreads = 8;
  std::vector<const ManifestSerializer*> instances(kThreads);
  std::vector<const TypeMapping*> roots(kThreads);
  std::vector<std::string> versions(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    // Captures the vectors by reference and i by value, so each thread writes only its own slot
    // and needs no lock.
    threads.emplace_back([&, i] {
      ManifestSerializer& instance = ManifestSerializer::DefaultInstance();
      instances[i] = &instance;
      roots[i] = &instance.ZemraManifestMapping();
      // Reads a small manifest through the thread's root mapping. The game version "v" joined with
      // the first packageId "p" must give "vp" in every thread.
      const auto manifest = TakeRecord<ZemraManifest>(ReadJson(
          R"({"gameVersion":"v","packageList":{"baseContent":[{"packageId":"p"}]}})", *roots[i]));
      versions[i] = manifest->GameVersion().value_or("") +
                    manifest->PackageList()->BaseContent()->at(0)->PackageId().value_or("");
    });
  }
  // Every thread is joined before the vectors are read.
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    // Every thread saw the same instance and the same root mapping, so each was built once even
    // under the race.
    EXPECT_EQ(instances[i], instances[0]);
    EXPECT_EQ(roots[i], roots[0]);
    EXPECT_EQ(versions[i], "vp");
  }
}

TEST(SerializerContextTest, UnknownTypesHaveNoMapping) {
  // Asking settings with no converters, used for the ResolveMapping calls below.
  auto settings = ManifestSettingsWith({});
  ManifestSerializer& manifest = ManifestSerializer::DefaultInstance();
  FileListSerializer& catalog = FileListSerializer::DefaultInstance();
  // None of these types is known to the manifest context: an int64, the file list's record, and a
  // vector of strings.
  for (const TypeIdentity type :
       {TypeIdentity(typeid(std::int64_t)), TypeIdentity(typeid(FileCatalog)),
        TypeIdentity(typeid(std::vector<std::string>))}) {
    // Both lookups answer an unknown type with nullptr rather than throwing, unlike
    // JsonSettings::Mapping.
    EXPECT_EQ(manifest.ResolveMapping(type, *settings), nullptr) << type.name();
    EXPECT_EQ(manifest.MappingFor(type), nullptr) << type.name();
  }
  // The file-list context does not know the manifest's records, bool or int32.
  for (const TypeIdentity type :
       {TypeIdentity(typeid(ZemraManifest)), TypeIdentity(typeid(Package)),
        TypeIdentity(typeid(bool)), TypeIdentity(typeid(std::int32_t))}) {
    EXPECT_EQ(catalog.ResolveMapping(type, *settings), nullptr) << type.name();
    EXPECT_EQ(catalog.MappingFor(type), nullptr) << type.name();
  }
}

TEST(SerializerContextTest, KnownTypesAreMadeForTheAskingSettings) {
  ManifestSerializer& manifest = ManifestSerializer::DefaultInstance();
  FileListSerializer& catalog = FileListSerializer::DefaultInstance();
  struct Case {
    SerializerContext* context;
    TypeIdentity type;
    MappingKind kind;
    const Converter* converter;
  };
  // One row per known type, giving its expected kind and, for values, the built-in converter it
  // must carry. Records and lists carry no converter. Positional records are the ones built
  // through constructor arguments.
  const Case cases[] = {
      {&manifest, typeid(bool), MappingKind::kValue, BooleanConverter().get()},
      {&manifest, typeid(ZemraManifest), MappingKind::kSettableRecord, nullptr},
      {&manifest, typeid(BootConfig), MappingKind::kSettableRecord, nullptr},
      {&manifest, typeid(FileEntry), MappingKind::kPositionalRecord, nullptr},
      {&manifest, typeid(PackageCatalog), MappingKind::kPositionalRecord, nullptr},
      {&manifest, typeid(PackageConfig), MappingKind::kSettableRecord, nullptr},
      {&manifest, typeid(Package), MappingKind::kPositionalRecord, nullptr},
      {&manifest, typeid(RecordList<FileEntry>), MappingKind::kList, nullptr},
      {&manifest, typeid(RecordList<Package>), MappingKind::kList, nullptr},
      {&manifest, typeid(std::int32_t), MappingKind::kValue, Int32Converter().get()},
      {&manifest, typeid(std::string), MappingKind::kValue, StringConverter().get()},
      {&catalog, typeid(FileCatalog), MappingKind::kSettableRecord, nullptr},
      {&catalog, typeid(FileEntry), MappingKind::kPositionalRecord, nullptr},
      {&catalog, typeid(RecordList<FileEntry>), MappingKind::kList, nullptr},
      {&catalog, typeid(std::string), MappingKind::kValue, StringConverter().get()},
  };
  // The same asking settings are used for every row, so each built mapping can be checked against
  // that one object.
  auto asking = ManifestSettingsWith({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.name());
    const auto made = c.context->ResolveMapping(c.type, *asking);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), c.type);
    EXPECT_EQ(made->kind(), c.kind);
    // A resolved mapping belongs to the settings that asked, not to the context's own settings;
    // its origin is still the context.
    EXPECT_EQ(&made->settings(), asking.get()) << "bound to the settings that asked";
    EXPECT_EQ(made->origin(), c.context);
    // A freshly built mapping reports itself unchanged and carries no number handling.
    EXPECT_TRUE(made->unchanged());
    EXPECT_FALSE(made->number_handling().has_value());
    EXPECT_EQ(made->converter().get(), c.converter);
    // Records and lists get a write handler; value mappings write through their converter instead.
    EXPECT_EQ(made->write_handler() != nullptr, c.kind != MappingKind::kValue);

    // The context's own settings object holds one mapping per type.
    TypeMapping* held = c.context->MappingFor(c.type);
    // The held mapping, by contrast, lives in the context's own settings and is the same object on
    // every call.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held, c.context->MappingFor(c.type));
    EXPECT_EQ(&held->settings(), &c.context->settings());
    EXPECT_EQ(held->origin(), c.context);
  }
}

// The root accessors return the held mapping: the same reference on each call, and the one
// MappingFor gives for that type.
TEST(SerializerContextTest, RootMappingsAreMadeOnceAndKept) {
  ManifestSerializer& manifest = ManifestSerializer::DefaultInstance();
  TypeMapping& root = manifest.ZemraManifestMapping();
  EXPECT_EQ(&manifest.ZemraManifestMapping(), &root);
  EXPECT_EQ(manifest.MappingFor(typeid(ZemraManifest)), &root);
  EXPECT_EQ(root.type(), typeid(ZemraManifest));

  FileListSerializer& catalog = FileListSerializer::DefaultInstance();
  TypeMapping& catalog_root = catalog.FileCatalogMapping();
  EXPECT_EQ(&catalog.FileCatalogMapping(), &catalog_root);
  EXPECT_EQ(catalog_root.type(), typeid(FileCatalog));
}

// The generated settings are the unlocked template: camel-case naming, no source and no
// converters. Each default instance keeps a distinct, locked copy with itself as the source.
TEST(SerializerContextTest, GeneratedSettingsAndTheDefaultInstancesCopy) {
  struct Case {
    const JsonSettings& generated;
    SerializerContext& instance;
  };
  const Case cases[] = {
      {ManifestSerializer::GeneratedSettings(), ManifestSerializer::DefaultInstance()},
      {FileListSerializer::GeneratedSettings(), FileListSerializer::DefaultInstance()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.generated.naming_policy(), CamelCaseNaming());
    EXPECT_FALSE(c.generated.locked());
    EXPECT_EQ(c.generated.source(), nullptr);
    EXPECT_EQ(c.generated.converter_count(), 0u);
    // GetGeneratedSettings returns the static object itself, not a copy.
    EXPECT_EQ(&c.instance.GetGeneratedSettings(), &c.generated);

    const JsonSettings& own = c.instance.settings();
    EXPECT_NE(&own, &c.generated);
    EXPECT_TRUE(own.locked());
    EXPECT_EQ(own.source(), &c.instance);
    EXPECT_EQ(own.naming_policy(), c.generated.naming_policy()) << "the same rule object";
    // The copy keeps the template's maximum depth of 64.
    EXPECT_EQ(own.max_depth(), 64);
    EXPECT_EQ(own.max_depth(), c.generated.max_depth());
    EXPECT_EQ(own.converter_count(), 0u);
    // Camel-case naming lowers the first letter: "ManifestVersion" becomes "manifestVersion".
    EXPECT_EQ(own.KeyOf("ManifestVersion"), "manifestVersion");
    // const_cast only reaches the setter. The locked copy rejects the change with
    // kInvalidOperation, and the depth stays 64.
    EXPECT_EQ(KindOf([&] { const_cast<JsonSettings&>(own).SetMaxDepth(3); }),
              ErrorKind::kInvalidOperation);
    EXPECT_EQ(own.max_depth(), 64);
  }
  // Each serializer has its own generated settings object.
  EXPECT_NE(&ManifestSerializer::GeneratedSettings(), &FileListSerializer::GeneratedSettings());
}

// Default-constructed settings have no naming policy, so keys are left exactly as given.
TEST(SerializerContextTest, LockingRules) {
  JsonSettings settings;
  EXPECT_EQ(settings.naming_policy(), nullptr);
  EXPECT_EQ(settings.KeyOf("ManifestVersion"), "ManifestVersion");
  EXPECT_EQ(KindOf([&] { settings.FindMapping(typeid(ZemraManifest)); }),
            ErrorKind::kInvalidOperation)
      << "no mappings before locking";
  EXPECT_EQ(KindOf([&] { settings.Lock(); }), ErrorKind::kInvalidOperation)
      << "locking needs a source";
  settings.SetSource(&ManifestSerializer::DefaultInstance());
  settings.Lock();
  // Once locked, every setter throws kInvalidOperation, including the ones given null arguments.
  const std::function<void()> changes[] = {
      [&] { settings.SetNamingPolicy(CamelCaseNaming()); },
      [&] { settings.SetMaxDepth(10); },
      [&] { settings.AddConverter(nullptr); },
      [&] { settings.SetSource(nullptr); },
  };
  for (const auto& change : changes) EXPECT_EQ(KindOf(change), ErrorKind::kInvalidOperation);
  // Without camel case the keys are the member names.
  EXPECT_NE(settings.Mapping(typeid(BootConfig)).FindMember("ExeLocation"), nullptr);
  // Without camel case, the lower-case key matches no member.
  EXPECT_EQ(settings.Mapping(typeid(BootConfig)).FindMember("exeLocation"), nullptr);
  // The manifest source does not know FileCatalog. Mapping throws here, where ResolveMapping and
  // MappingFor return nullptr.
  EXPECT_EQ(KindOf([&] { settings.Mapping(typeid(FileCatalog)); }), ErrorKind::kInvalidOperation);
}

// The keys the write handlers take: each record's member keys in declaration
// order, the records in the order the context compares its types.
TEST(SerializerContextTest, EncodedKeysAreTheMemberKeysInTypeOrder) {
  // Pairs each context with its static encoded key table and with its records in the order that
  // table follows.
  struct Case {
    SerializerContext& context;
    const std::vector<EncodedKey>& keys;
    std::vector<TypeIdentity> records;  // the context's records, in its order
  };
  const Case cases[] = {
      {ManifestSerializer::DefaultInstance(),
       ManifestSerializer::EncodedKeys(),
       {typeid(ZemraManifest), typeid(BootConfig), typeid(FileEntry), typeid(PackageCatalog),
        typeid(PackageConfig), typeid(Package)}},
      {FileListSerializer::DefaultInstance(),
       FileListSerializer::EncodedKeys(),
       {typeid(FileCatalog), typeid(FileEntry)}},
  };
  // Builds the expected key list by joining each record's member keys, record after record in the
  // listed order.
  for (const Case& c : cases) {
    std::vector<std::string> member_keys;
    for (const TypeIdentity type : c.records) {
      for (const auto& member : c.context.MappingFor(type)->Members()) {
        member_keys.push_back(member.key());
      }
    }
    std::vector<std::string> encoded;
    for (const EncodedKey& key : c.keys) {
      // Keys made only of ASCII letters have an identical escaped form and raw form.
      EXPECT_EQ(key.utf8, key.text) << "ASCII letters need no escaping";
      encoded.push_back(key.text);
    }
    EXPECT_EQ(encoded, member_keys);
  }
  // The manifest's six records contribute 25 keys. Checking the key at index 10 fixes the order as
  // well as the count.
  ASSERT_EQ(ManifestSerializer::EncodedKeys().size(), 25u);
  EXPECT_EQ(ManifestSerializer::EncodedKeys()[10].text, "quayholdLocation");
  // The file list has three keys, and the first one comes from FileCatalog.
  ASSERT_EQ(FileListSerializer::EncodedKeys().size(), 3u);
  EXPECT_EQ(FileListSerializer::EncodedKeys()[0].text, "catalog");
}

// The converter list mixes a null entry, a converter that matches nothing, the expected match and
// a duplicate of it.
TEST(SerializerContextTest, RegisteredConverterReplacesTheGeneratedMapping) {
  const auto first = std::make_shared<BootConfigFromText>();
  const auto settings = ManifestSettingsWith({nullptr, std::make_shared<ConvertsNothing>(), first,
                                              std::make_shared<BootConfigFromText>()});
  // The scan goes in list order: the null entry is skipped, ConvertsNothing declines, and `first`
  // wins before the duplicate is reached.
  EXPECT_EQ(SerializerContext::FindRegisteredConverter(typeid(BootConfig), *settings), first)
      << "the first match in list order, empty entries skipped";
  EXPECT_EQ(SerializerContext::FindRegisteredConverter(typeid(PackageConfig), *settings), nullptr);

  // With a converter registered, BootConfig becomes a value mapping that carries it. Its origin is
  // still the manifest instance.
  const TypeMapping& boot = settings->Mapping(typeid(BootConfig));
  EXPECT_EQ(boot.kind(), MappingKind::kValue);
  EXPECT_EQ(boot.converter(), first);
  EXPECT_EQ(boot.origin(), &ManifestSerializer::DefaultInstance());
  EXPECT_TRUE(boot.unchanged());
  // Types with no matching converter keep their generated record mappings.
  EXPECT_EQ(settings->Mapping(typeid(PackageConfig)).kind(), MappingKind::kSettableRecord);

  const TypeMapping& root = settings->Mapping(typeid(ZemraManifest));
  // Reading through the root routes "bootInfo" to the converter's Read, so the string "Named"
  // becomes a BootConfig's GameName.
  const auto manifest =
      TakeRecord<ZemraManifest>(ReadJson(R"({"bootInfo":"Named","config":{}})", root));
  ASSERT_NE(manifest->BootInfo(), nullptr);
  EXPECT_EQ(manifest->BootInfo()->GameName(), "Named");

  JsonWriter through_converter;
  // A value mapping writes through its converter, producing the quoted name.
  boot.Write(through_converter, std::shared_ptr<Record>(manifest->BootInfo()));
  EXPECT_EQ(through_converter.text(), R"("Named")");

  // Settings with a converter no longer suit the write handlers.
  EXPECT_FALSE(settings->WriteHandlersUsable());
  // Writing a record through the root needs the write handlers, which these settings refuse, so
  // the write throws kInvalidOperation.
  JsonWriter refused;
  EXPECT_EQ(KindOf([&] { root.Write(refused, std::shared_ptr<Record>(manifest)); }),
            ErrorKind::kInvalidOperation);
  // The default instance's own settings have no converters, so its handlers stay usable.
  EXPECT_TRUE(ManifestSerializer::DefaultInstance().settings().WriteHandlersUsable());
}

TEST(SerializerContextTest, ConverterFactories) {
  const auto made = std::make_shared<BootConfigFromText>();
  // `made` is captured by reference: there is nothing a return could move.
  // NOLINTNEXTLINE(performance-no-automatic-move)
  const auto good = std::make_shared<BootConfigFactory>("GoodFactory", [&] { return made; });
  // For a factory, MaterializeConverter returns the product of CreateConverter; for a plain
  // converter it returns the argument unchanged.
  EXPECT_EQ(SerializerContext::MaterializeConverter(typeid(BootConfig), good,
                                                    ManifestSerializer::GeneratedSettings()),
            made);
  EXPECT_EQ(SerializerContext::MaterializeConverter(typeid(BootConfig), made,
                                                    ManifestSerializer::GeneratedSettings()),
            made)
      << "a plain converter is returned as it is";

  // Two invalid factory answers: null, and another factory, which is not unwrapped a second time.
  const std::shared_ptr<Converter> bad_answers[] = {
      std::make_shared<BootConfigFactory>("NullFactory", [] { return nullptr; }),
      std::make_shared<BootConfigFactory>(
          "NestingFactory",
          [] { return std::make_shared<BootConfigFactory>("Inner", [] { return nullptr; }); }),
  };
  for (const auto& factory : bad_answers) {
    // Each bad factory gets its own locked settings, and asking for BootConfig's mapping
    // materializes the factory's answer.
    const auto settings = ManifestSettingsWith({factory});
    try {
      settings->Mapping(typeid(BootConfig));
      ADD_FAILURE() << "accepted " << factory->TypeName();
    } catch (const errors::Error& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kInvalidOperation);
      // The message names the outer factory, so the nesting case reports "NestingFactory", not
      // "Inner".
      EXPECT_EQ(std::string(error.what()), "The converter '" + factory->TypeName() +
                                               "' cannot return null or a converter factory "
                                               "instance.");
    }
  }
}

// The write handlers suit only settings with the generated naming rule and no converters. Both the
// generated settings and the instance's own settings pass.
TEST(SerializerContextTest, WriteHandlerCompatibility) {
  const SerializerContext& context = ManifestSerializer::DefaultInstance();
  EXPECT_TRUE(context.SuitsWriteHandlers(ManifestSerializer::GeneratedSettings()));
  EXPECT_TRUE(context.SuitsWriteHandlers(context.settings()));

  // An unlocked copy, so the setter below is allowed; dropping the naming policy alone makes the
  // settings unsuitable.
  JsonSettings other_naming(ManifestSerializer::GeneratedSettings());
  other_naming.SetNamingPolicy(nullptr);
  EXPECT_FALSE(context.SuitsWriteHandlers(other_naming));

  JsonSettings with_converter(ManifestSerializer::GeneratedSettings());
  with_converter.AddConverter(std::make_shared<ConvertsNothing>());
  EXPECT_FALSE(context.SuitsWriteHandlers(with_converter));
}

}  // namespace
}  // namespace Pellmor::TessaryCommon
