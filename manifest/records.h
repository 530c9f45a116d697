/*
 * Declares the manifest records and the file-catalog record, each deriving from TableRecord over
 * itself, naming its type in kTypeName and listing its members in Members() as name, getter and,
 * for settable records, setter. ZemraManifest, BootConfig, PackageConfig and FileCatalog are
 * settable: they default-construct with present-but-empty strings and freshly allocated nested
 * records and lists, so none of their pointer members starts null. FileEntry, PackageCatalog and
 * Package take every member in their constructors and offer getters only. ZemraManifest nests
 * BootConfig, PackageConfig and PackageCatalog and holds a list of FileEntry, while PackageCatalog
 * holds two lists of Package.
 */
#ifndef MANIFEST_RECORDS_H_
#define MANIFEST_RECORDS_H_

// The records of the game manifest and of the cache's file catalog.
//
// Absent values: a string member is a std::optional<std::string> (absent
// differs from empty); a record or list member is a std::shared_ptr, whose
// object has an identity of its own, and may be null; so may a list element.
//
// Each record's member table (Members(), see record_table.h) is the one place
// that lists its members: equality, hash value, text form, the JSON keys, the
// reading mappings and the write handlers all follow from it.

#include <cstdint>
#include <memory>
#include <utility>

#include "manifest/record_table.h"

namespace Pellmor::TessaryCommon {

// Lets PackageCatalog name Package in its list type before Package is defined below ZemraManifest.
class Package;

// The game manifest, root of GameConfig.qxcf. Settable.
class ZemraManifest : public TableRecord<ZemraManifest> {
 public:
  // How the game is started. Settable.
  class BootConfig : public TableRecord<BootConfig> {
   public:
    static constexpr const char* kTypeName = "BootConfig";
    // The entry order matches the order in which records.cc hashes and prints these members, and
    // that order changes the hash value and text form.
    static constexpr auto Members() {
      using R = BootConfig;
      return std::tuple(
          Member{"ExeLocation", &R::ExeLocation, &R::SetExeLocation},
          Member{"UseBaseFolderForSaves", &R::UseBaseFolderForSaves, &R::SetUseBaseFolderForSaves},
          Member{"ExtraArgs", &R::ExtraArgs, &R::SetExtraArgs},
          Member{"GameName", &R::GameName, &R::SetGameName},
          Member{"QuayholdLocation", &R::QuayholdLocation, &R::SetQuayholdLocation});
    }

    // Returned references stay valid only while this record lives and until the matching setter
    // replaces the value.
    const OptionalString& ExeLocation() const { return exe_location_; }
    bool UseBaseFolderForSaves() const { return use_base_folder_for_saves_; }
    const OptionalString& ExtraArgs() const { return extra_args_; }
    const OptionalString& GameName() const { return game_name_; }
    const OptionalString& QuayholdLocation() const { return quayhold_location_; }
    // Setters take their argument by value and move it in; passing std::nullopt makes the member
    // absent.
    void SetExeLocation(OptionalString value) { exe_location_ = std::move(value); }
    void SetUseBaseFolderForSaves(bool value) { use_base_folder_for_saves_ = value; }
    void SetExtraArgs(OptionalString value) { extra_args_ = std::move(value); }
    void SetGameName(OptionalString value) { game_name_ = std::move(value); }
    void SetQuayholdLocation(OptionalString value) { quayhold_location_ = std::move(value); }

   private:
    // Defaults to present-but-empty, not absent, so a fresh record usually hashes differently from
    // one whose value was set to std::nullopt.
    OptionalString exe_location_ = std::string();
    bool use_base_folder_for_saves_ = false;
    OptionalString extra_args_ = std::string();
    OptionalString game_name_ = std::string();
    OptionalString quayhold_location_ = std::string();
  };

  // Cache settings. Settable.
  class PackageConfig : public TableRecord<PackageConfig> {
   public:
    static constexpr const char* kTypeName = "PackageConfig";
    static constexpr auto Members() {
      using R = PackageConfig;
      return std::tuple(
          Member{"ZemraPassword", &R::ZemraPassword, &R::SetZemraPassword},
          Member{"ZemraIv", &R::ZemraIv, &R::SetZemraIv},
          Member{"UseMemoryStream", &R::UseMemoryStream, &R::SetUseMemoryStream},
          Member{"CacheFolderBase", &R::CacheFolderBase, &R::SetCacheFolderBase},
          Member{"CacheFolderPath", &R::CacheFolderPath, &R::SetCacheFolderPath},
          Member{"AutoClearCache", &R::AutoClearCache, &R::SetAutoClearCache},
          Member{"StrictCacheIntegrity", &R::StrictCacheIntegrity, &R::SetStrictCacheIntegrity});
    }

    const OptionalString& ZemraPassword() const { return zemra_password_; }
    const OptionalString& ZemraIv() const { return zemra_iv_; }
    bool UseMemoryStream() const { return use_memory_stream_; }
    std::int32_t CacheFolderBase() const { return cache_folder_base_; }
    const OptionalString& CacheFolderPath() const { return cache_folder_path_; }
    bool AutoClearCache() const { return auto_clear_cache_; }
    bool StrictCacheIntegrity() const { return strict_cache_integrity_; }
    void SetZemraPassword(OptionalString value) { zemra_password_ = std::move(value); }
    void SetZemraIv(OptionalString value) { zemra_iv_ = std::move(value); }
    void SetUseMemoryStream(bool value) { use_memory_stream_ = value; }
    void SetCacheFolderBase(std::int32_t value) { cache_folder_base_ = value; }
    void SetCacheFolderPath(OptionalString value) { cache_folder_path_ = std::move(value); }
    void SetAutoClearCache(bool value) { auto_clear_cache_ = value; }
    void SetStrictCacheIntegrity(bool value) { strict_cache_integrity_ = value; }

   private:
    // Present-but-empty by default, like the other strings.
    OptionalString zemra_password_ = std::string();
    OptionalString zemra_iv_ = std::string();
    // Defaults to true, as does auto_clear_cache_; strict_cache_integrity_ defaults to false.
    bool use_memory_stream_ = true;
    // A plain int32; the setter stores any value, including a negative one.
    std::int32_t cache_folder_base_ = 0;
    OptionalString cache_folder_path_ = std::string();
    bool auto_clear_cache_ = true;
    bool strict_cache_integrity_ = false;
  };

  // One cached file. Positional: fixed at construction.
  class FileEntry : public TableRecord<FileEntry> {
   public:
    static constexpr const char* kTypeName = "FileEntry";
    static constexpr auto Members() {
      using R = FileEntry;
      // These entries have no setters, so the members stay as the constructor set them.
      return std::tuple(Member{"FileName", &R::FileName}, Member{"FileHash", &R::FileHash});
    }

    // No default constructor exists, so both members must be given; either may be std::nullopt.
    FileEntry(OptionalString file_name, OptionalString file_hash)
        : file_name_(std::move(file_name)), file_hash_(std::move(file_hash)) {}
    const OptionalString& FileName() const { return file_name_; }
    const OptionalString& FileHash() const { return file_hash_; }

   private:
    // Has no initializer because the only constructor sets it.
    OptionalString file_name_;
    OptionalString file_hash_;
  };

  // The packages of the game. Positional.
  class PackageCatalog : public TableRecord<PackageCatalog> {
   public:
    using PackageList = std::shared_ptr<RecordList<Package>>;
    static constexpr const char* kTypeName = "PackageCatalog";
    static constexpr auto Members() {
      using R = PackageCatalog;
      return std::tuple(Member{"BaseContent", &R::BaseContent},
                        Member{"ExtraContent", &R::ExtraContent});
    }

    // Either list may be null; hashing then adds 0 for it, and equality matches it only with
    // another null.
    PackageCatalog(PackageList base_content, PackageList extra_content)
        : base_content_(std::move(base_content)), extra_content_(std::move(extra_content)) {}
    // Returns the shared pointer itself, so a caller's copy shares the list and keeps it alive
    // after the catalog is gone.
    const PackageList& BaseContent() const { return base_content_; }
    const PackageList& ExtraContent() const { return extra_content_; }

   private:
    PackageList base_content_;
    PackageList extra_content_;
  };

  static constexpr const char* kTypeName = "ZemraManifest";
  static constexpr auto Members() {
    using R = ZemraManifest;
    // Unlike the positional records, every member here has a setter, so a whole nested record or
    // list can be replaced or set to null.
    return std::tuple(Member{"ManifestVersion", &R::ManifestVersion, &R::SetManifestVersion},
                      Member{"GameVersion", &R::GameVersion, &R::SetGameVersion},
                      Member{"BootInfo", &R::BootInfo, &R::SetBootInfo},
                      Member{"Config", &R::Config, &R::SetConfig},
                      Member{"PackageList", &R::PackageList, &R::SetPackageList},
                      Member{"BinFileList", &R::BinFileList, &R::SetBinFileList});
  }

  std::int32_t ManifestVersion() const { return manifest_version_; }
  const OptionalString& GameVersion() const { return game_version_; }
  // A caller's copy of this pointer shares the nested record with this manifest.
  const std::shared_ptr<BootConfig>& BootInfo() const { return boot_info_; }
  const std::shared_ptr<PackageConfig>& Config() const { return config_; }
  const std::shared_ptr<PackageCatalog>& PackageList() const { return package_list_; }
  const std::shared_ptr<RecordList<FileEntry>>& BinFileList() const { return bin_file_list_; }
  void SetManifestVersion(std::int32_t value) { manifest_version_ = value; }
  void SetGameVersion(OptionalString value) { game_version_ = std::move(value); }
  // Accepts null; RecordsEqual, HashBuilder and MemberText each handle a null nested record.
  void SetBootInfo(std::shared_ptr<BootConfig> value) { boot_info_ = std::move(value); }
  void SetConfig(std::shared_ptr<PackageConfig> value) { config_ = std::move(value); }
  void SetPackageList(std::shared_ptr<PackageCatalog> value) { package_list_ = std::move(value); }
  // Equality and hashing go by list identity, so replacing the list changes both even when the new
  // list holds the same entries.
  void SetBinFileList(std::shared_ptr<RecordList<FileEntry>> value) {
    bin_file_list_ = std::move(value);
  }

 private:
  std::int32_t manifest_version_ = 0;
  OptionalString game_version_ = std::string();
  // Each manifest allocates its own nested records and lists, so two fresh manifests never share
  // them.
  std::shared_ptr<BootConfig> boot_info_ = std::make_shared<BootConfig>();
  std::shared_ptr<PackageConfig> config_ = std::make_shared<PackageConfig>();
  // Both package lists start empty and distinct, so base and extra content do not alias after
  // construction.
  std::shared_ptr<PackageCatalog> package_list_ = std::make_shared<PackageCatalog>(
      std::make_shared<RecordList<Package>>(), std::make_shared<RecordList<Package>>());
  std::shared_ptr<RecordList<FileEntry>> bin_file_list_ = std::make_shared<RecordList<FileEntry>>();
};

// One package of the game. Positional.
class Package : public TableRecord<Package> {
 public:
  static constexpr const char* kTypeName = "Package";
  static constexpr auto Members() {
    using R = Package;
    return std::tuple(Member{"PackageId", &R::PackageId},
                      Member{"PackageLocation", &R::PackageLocation},
                      Member{"PackageVersion", &R::PackageVersion});
  }

  // The version is stored as given, negative values included.
  Package(OptionalString package_id, OptionalString package_location, std::int32_t package_version)
      : package_id_(std::move(package_id)),
        package_location_(std::move(package_location)),
        package_version_(package_version) {}
  const OptionalString& PackageId() const { return package_id_; }
  const OptionalString& PackageLocation() const { return package_location_; }
  std::int32_t PackageVersion() const { return package_version_; }

 private:
  OptionalString package_id_;
  OptionalString package_location_;
  // Has no initializer because the only constructor sets it.
  std::int32_t package_version_;
};

// The cache's file catalog, root of FileCatalog.qxfc. Settable.
class FileCatalog : public TableRecord<FileCatalog> {
 public:
  using EntryList = std::shared_ptr<RecordList<ZemraManifest::FileEntry>>;
  static constexpr const char* kTypeName = "FileCatalog";
  static constexpr auto Members() {
    using R = FileCatalog;
    // The single member is settable, so the whole list can be replaced or set to null.
    return std::tuple(Member{"Catalog", &R::Catalog, &R::SetCatalog});
  }

  const EntryList& Catalog() const { return catalog_; }
  void SetCatalog(EntryList value) { catalog_ = std::move(value); }

 private:
  // Starts as a fresh empty list, so Catalog() on a default catalog is non-null until SetCatalog
  // is passed null.
  EntryList catalog_ = std::make_shared<RecordList<ZemraManifest::FileEntry>>();
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_RECORDS_H_
