#ifndef MANIFEST_RECORDS_H_
#define MANIFEST_RECORDS_H_

// The records of the game manifest and of the cache's file catalog.
//
// Absent values: a string member is a std::optional<std::string> (absent
// differs from empty); a record or list member is a std::shared_ptr, whose
// object has an identity of its own, and may be null; so may a list element.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace Pellmor::TessaryCommon {

using OptionalString = std::optional<std::string>;

// The run-time identity of a type (records, lists and value types alike).
using TypeIdentity = std::type_index;

// A list of records: identity is the list object, elements may be null.
template <class T>
using RecordList = std::vector<std::shared_ptr<T>>;

// The root of every object of the system: text form, equality with any
// object, hash value.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string ToText() const;                 // slot 0
  virtual bool EqualsAny(const Object* other) const;  // slot 1
  virtual std::int32_t GetHashValue() const;          // slot 2
};

// The base shared by the seven records. Equality and hash value work member
// by member in declaration order; lists compare by identity.
class Record : public Object {
 public:
  std::string ToText() const override;
  bool EqualsAny(const Object* other) const override;
  std::int32_t GetHashValue() const override = 0;
  virtual TypeIdentity GetTypeIdentity() const = 0;            // slot 3
  virtual bool AppendMembers(std::string& buffer) const = 0;   // slot 4
  virtual bool EqualsSameType(const Record* other) const = 0;  // slot 5
  // The type's simple name ("ZemraManifest", "FileEntry", ...).
  virtual const char* TypeName() const = 0;
};

// Comparison of two references to records of one type: equal when both are
// null or the same object, unequal when exactly one is null, otherwise the
// first one's EqualsSameType.
bool RecordsEqual(const Record* a, const Record* b);

// The hash seed of a type: one value per type, chosen anew in each process.
std::int32_t TypeHashSeed(TypeIdentity type);

class Package;

// The game manifest, root of GameConfig.qxcf. Settable.
class ZemraManifest : public Record {
 public:
  // How the game is started. Settable.
  class BootConfig : public Record {
   public:
    BootConfig();
    const OptionalString& ExeLocation() const { return exe_location_; }
    bool UseBaseFolderForSaves() const { return use_base_folder_for_saves_; }
    const OptionalString& ExtraArgs() const { return extra_args_; }
    const OptionalString& GameName() const { return game_name_; }
    const OptionalString& QuayholdLocation() const { return quayhold_location_; }
    void SetExeLocation(OptionalString value) { exe_location_ = std::move(value); }
    void SetUseBaseFolderForSaves(bool value) { use_base_folder_for_saves_ = value; }
    void SetExtraArgs(OptionalString value) { extra_args_ = std::move(value); }
    void SetGameName(OptionalString value) { game_name_ = std::move(value); }
    void SetQuayholdLocation(OptionalString value) { quayhold_location_ = std::move(value); }
    // Record operations: see Record.
    std::int32_t GetHashValue() const override;
    TypeIdentity GetTypeIdentity() const override;
    bool AppendMembers(std::string& buffer) const override;
    bool EqualsSameType(const Record* other) const override;
    const char* TypeName() const override { return "BootConfig"; }

   private:
    OptionalString exe_location_;
    bool use_base_folder_for_saves_;
    OptionalString extra_args_;
    OptionalString game_name_;
    OptionalString quayhold_location_;
  };

  // Cache settings. Settable.
  class PackageConfig : public Record {
   public:
    PackageConfig();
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
    std::int32_t GetHashValue() const override;
    TypeIdentity GetTypeIdentity() const override;
    bool AppendMembers(std::string& buffer) const override;
    bool EqualsSameType(const Record* other) const override;
    const char* TypeName() const override { return "PackageConfig"; }

   private:
    OptionalString zemra_password_;
    OptionalString zemra_iv_;
    bool use_memory_stream_;
    std::int32_t cache_folder_base_;
    OptionalString cache_folder_path_;
    bool auto_clear_cache_;
    bool strict_cache_integrity_;
  };

  // One cached file. Positional: fixed at construction.
  class FileEntry : public Record {
   public:
    FileEntry(OptionalString file_name, OptionalString file_hash);
    const OptionalString& FileName() const { return file_name_; }
    const OptionalString& FileHash() const { return file_hash_; }
    std::int32_t GetHashValue() const override;
    TypeIdentity GetTypeIdentity() const override;
    bool AppendMembers(std::string& buffer) const override;
    bool EqualsSameType(const Record* other) const override;
    const char* TypeName() const override { return "FileEntry"; }

   private:
    OptionalString file_name_;
    OptionalString file_hash_;
  };

  // The packages of the game. Positional.
  class PackageCatalog : public Record {
   public:
    PackageCatalog(std::shared_ptr<RecordList<Package>> base_content,
                   std::shared_ptr<RecordList<Package>> extra_content);
    const std::shared_ptr<RecordList<Package>>& BaseContent() const { return base_content_; }
    const std::shared_ptr<RecordList<Package>>& ExtraContent() const { return extra_content_; }
    std::int32_t GetHashValue() const override;
    TypeIdentity GetTypeIdentity() const override;
    bool AppendMembers(std::string& buffer) const override;
    bool EqualsSameType(const Record* other) const override;
    const char* TypeName() const override { return "PackageCatalog"; }

   private:
    std::shared_ptr<RecordList<Package>> base_content_;
    std::shared_ptr<RecordList<Package>> extra_content_;
  };

  ZemraManifest();
  std::int32_t ManifestVersion() const { return manifest_version_; }
  const OptionalString& GameVersion() const { return game_version_; }
  const std::shared_ptr<BootConfig>& BootInfo() const { return boot_info_; }
  const std::shared_ptr<PackageConfig>& Config() const { return config_; }
  const std::shared_ptr<PackageCatalog>& PackageList() const { return package_list_; }
  const std::shared_ptr<RecordList<FileEntry>>& BinFileList() const { return bin_file_list_; }
  void SetManifestVersion(std::int32_t value) { manifest_version_ = value; }
  void SetGameVersion(OptionalString value) { game_version_ = std::move(value); }
  void SetBootInfo(std::shared_ptr<BootConfig> value) { boot_info_ = std::move(value); }
  void SetConfig(std::shared_ptr<PackageConfig> value) { config_ = std::move(value); }
  void SetPackageList(std::shared_ptr<PackageCatalog> value) { package_list_ = std::move(value); }
  void SetBinFileList(std::shared_ptr<RecordList<FileEntry>> value) {
    bin_file_list_ = std::move(value);
  }
  std::int32_t GetHashValue() const override;
  TypeIdentity GetTypeIdentity() const override;
  bool AppendMembers(std::string& buffer) const override;
  bool EqualsSameType(const Record* other) const override;
  const char* TypeName() const override { return "ZemraManifest"; }

 private:
  std::int32_t manifest_version_;
  OptionalString game_version_;
  std::shared_ptr<BootConfig> boot_info_;
  std::shared_ptr<PackageConfig> config_;
  std::shared_ptr<PackageCatalog> package_list_;
  std::shared_ptr<RecordList<FileEntry>> bin_file_list_;
};

// One package of the game. Positional.
class Package : public Record {
 public:
  Package(OptionalString package_id, OptionalString package_location, std::int32_t package_version);
  const OptionalString& PackageId() const { return package_id_; }
  const OptionalString& PackageLocation() const { return package_location_; }
  std::int32_t PackageVersion() const { return package_version_; }
  std::int32_t GetHashValue() const override;
  TypeIdentity GetTypeIdentity() const override;
  bool AppendMembers(std::string& buffer) const override;
  bool EqualsSameType(const Record* other) const override;
  const char* TypeName() const override { return "Package"; }

 private:
  OptionalString package_id_;
  OptionalString package_location_;
  std::int32_t package_version_;
};

// The cache's file catalog, root of FileCatalog.qxfc. Settable.
class FileCatalog : public Record {
 public:
  FileCatalog();
  const std::shared_ptr<RecordList<ZemraManifest::FileEntry>>& Catalog() const { return catalog_; }
  void SetCatalog(std::shared_ptr<RecordList<ZemraManifest::FileEntry>> value) {
    catalog_ = std::move(value);
  }
  std::int32_t GetHashValue() const override;
  TypeIdentity GetTypeIdentity() const override;
  bool AppendMembers(std::string& buffer) const override;
  bool EqualsSameType(const Record* other) const override;
  const char* TypeName() const override { return "FileCatalog"; }

 private:
  std::shared_ptr<RecordList<ZemraManifest::FileEntry>> catalog_;
};

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_RECORDS_H_
