/*
 * Implements equality, hash values and one-line text forms for the manifest and file-catalog
 * records, written out member by member for each record. A hash starts from a per-type seed and
 * folds in each member's hash in member order through HashBuilder; texts, lists and object
 * addresses are hashed with keys drawn once per process, so hash values differ from run to run.
 * MemberText appends "literal value" pairs to a buffer that Record::ToText frames with the type
 * name and braces, and a thread-local depth counter limits how deep nested records recurse.
 * Equality first checks type identity, then compares members: nested records by value through
 * RecordsEqual, and lists by pointer identity.
 */
#include "manifest/records.h"

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/locale.h"

namespace Pellmor::TessaryCommon {
namespace {

// Hash values are only ever compared within one run, so every process picks
// its own keys: nothing can come to depend on a particular value.
struct HashKeys {
  // Feeds TypeHashSeed, so records of different types with equal members usually start from
  // different values.
  std::uint64_t type;
  // Starting value of HashText, before any character is folded in.
  std::uint64_t text;
  // XOR-ed into object addresses by HashIdentity.
  std::uint64_t identity;
};

// The keys are drawn on the first call only. A function-local static is initialised thread-safely,
// so every later call, from any thread, sees the same keys for the rest of the process.
const HashKeys& ProcessHashKeys() {
  static const HashKeys keys = [] {
    std::random_device device;
    // std::random_device yields an unsigned int per call. Two draws, the first shifted up 32 bits,
    // fill the 64-bit key when unsigned int is 32 bits wide. Which call runs first is unspecified,
    // which does not matter for random keys.
    auto draw = [&device] { return (static_cast<std::uint64_t>(device()) << 32) ^ device(); };
    HashKeys drawn;
    drawn.type = draw();
    drawn.text = draw();
    drawn.identity = draw();
    return drawn;
  }();
  return keys;
}

// The finalizer of MurmurHash3: spreads every input bit over the result.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// Folds 64 bits to 32 by XOR-ing the high half into the low half, so bits from both halves reach
// the result; for example, 0x0000000100000002 folds to 3.
std::int32_t Fold(std::uint64_t x) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(x ^ (x >> 32)));
}

// Absent text hashes to 0. Present text, even when empty, starts from the process key, so absent
// and empty text usually hash differently.
std::int32_t HashText(const OptionalString& text) {
  if (!text) return 0;
  std::uint64_t h = ProcessHashKeys().text;
  for (const char c : *text) {
    h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;  // FNV-1a step
  }
  // XOR-ing in the length before mixing makes the length count as well as the bytes.
  return Fold(Mix(h ^ text->size()));
}

// Hashes by address, not content. A null pointer gives 0, and two distinct objects with equal
// contents usually hash differently.
std::int32_t HashIdentity(const void* object) {
  if (object == nullptr) return 0;
  return Fold(Mix(reinterpret_cast<std::uintptr_t>(object) ^ ProcessHashKeys().identity));
}

// h = seed; h = h * M + hash(member) for each member, wrapping at 32 bits.
class HashBuilder {
 public:
  // Starts from the per-type seed, so the same members added in the same order to two different
  // types still tend to give different results.
  explicit HashBuilder(TypeIdentity type) : h_(static_cast<std::uint32_t>(TypeHashSeed(type))) {}

  HashBuilder& Int(std::int32_t value) { return Add(value); }
  HashBuilder& Bool(bool value) { return Add(value ? 1 : 0); }
  HashBuilder& Text(const OptionalString& value) { return Add(HashText(value)); }
  // A nested record contributes its own virtual hash value, so nested records hash by content;
  // null contributes 0.
  HashBuilder& Nested(const Record* value) {
    return Add(value == nullptr ? 0 : value->GetHashValue());
  }
  // Lists contribute only their identity. This agrees with equality, which compares list pointers.
  HashBuilder& List(const void* value) { return Add(HashIdentity(value)); }

  // For example, with seed s and a single Int member 5, the result is s * kMultiplier + 5, wrapped
  // to 32 bits and read as signed.
  std::int32_t Result() const { return static_cast<std::int32_t>(h_); }

 private:
  static constexpr std::uint32_t kMultiplier = 0xA5555529u;  // -1521134295

  // Unsigned arithmetic wraps modulo 2^32 by definition, so no signed overflow occurs. The order
  // of Add calls changes the result.
  HashBuilder& Add(std::int32_t member_hash) {
    h_ = h_ * kMultiplier + static_cast<std::uint32_t>(member_hash);
    return *this;
  }

  std::uint32_t h_;
};

// Text forms nest only a few levels (a manifest holds records that hold
// none), so a depth limit stands in for a check of the remaining stack.
constexpr int kMaxTextNesting = 128;
// Counts the AppendMembers calls active on this thread. Being thread_local, it keeps text forms
// built on other threads from adding to this count.
thread_local int text_nesting = 0;

class TextNestingGuard {
 public:
  // The check comes before the increment, so the 129th nested guard throws. Because that
  // constructor never finishes, its destructor never runs, and the count stays balanced.
  TextNestingGuard() {
    if (text_nesting >= kMaxTextNesting) {
      throw platform::Error(platform::ErrorKind::kInsufficientStack,
                            "Insufficient stack to continue the text form safely.");
    }
    ++text_nesting;
  }
  ~TextNestingGuard() { --text_nesting; }
  // A copy would decrement the count a second time for a single increment.
  TextNestingGuard(const TextNestingGuard&) = delete;
  TextNestingGuard& operator=(const TextNestingGuard&) = delete;
};

// Appends "literal value" pairs in the one-line text form.
class MemberText {
 public:
  // Holds a reference to the caller's buffer, so a MemberText must not outlive it. Each use in
  // this file is a temporary within one statement.
  explicit MemberText(std::string& buffer) : buffer_(buffer) {}

  MemberText& Int(const char* literal, std::int32_t value) {
    buffer_ += literal;
    // The sign comes from the platform locale helper, while std::to_chars writes the digits
    // without regard to locale.
    if (value < 0) buffer_ += platform::NegativeSign();
    // Widening to 64 bits before negating keeps INT32_MIN valid: -2147483648 becomes the magnitude
    // 2147483648, which fits in int64 but not in int32.
    const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    // 24 bytes exceed the at most 10 digits of a magnitude of 2^31 or less, so to_chars has room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    buffer_.append(digits, end);
    return *this;
  }
  MemberText& Bool(const char* literal, bool value) {
    buffer_ += literal;
    buffer_ += value ? "True" : "False";
    return *this;
  }
  MemberText& Text(const char* literal, const OptionalString& value) {
    buffer_ += literal;
    // Absent and empty text both leave only the literal, so the text form does not tell them
    // apart.
    if (value) buffer_ += *value;
    return *this;
  }
  MemberText& Nested(const char* literal, const Record* value) {
    buffer_ += literal;
    // Recurses through the nested record's ToText, whose AppendMembers takes another nesting
    // guard. A null record leaves only the literal.
    if (value != nullptr) buffer_ += value->ToText();
    return *this;
  }
  // A list is named by its type; its elements are never listed.
  MemberText& List(const char* literal, const void* value, const char* type_text) {
    buffer_ += literal;
    // A null list leaves only the literal, while an empty list and a full one both print the same
    // type text.
    if (value != nullptr) buffer_ += type_text;
    return *this;
  }

 private:
  std::string& buffer_;
};

// The other record as this record's type, or null when it is not one.
template <class R>
const R* SameType(const R& self, const Record* other) {
  // Comparing type identities first rejects every other record type, including a type derived from
  // R that dynamic_cast alone would accept.
  if (other == nullptr || other->GetTypeIdentity() != self.GetTypeIdentity()) return nullptr;
  return dynamic_cast<const R*>(other);
}

}  // namespace

// ---------------------------------------------------------------------------
// Object and Record

std::string Object::ToText() const { return typeid(*this).name(); }

// A plain Object equals only itself. GetHashValue below hashes by address to agree with that.
bool Object::EqualsAny(const Object* other) const { return other == this; }

std::int32_t Object::GetHashValue() const { return HashIdentity(this); }

// Builds the type name, " { ", the members, then "}", adding a space before "}" only when
// AppendMembers returns true. For example, members text "A = 1" yields the type name followed by "
// { A = 1 }"; a false return yields the type name followed by " { }".
std::string Record::ToText() const {
  std::string buffer = TypeName();
  buffer += " { ";
  if (AppendMembers(buffer)) buffer += ' ';
  buffer += '}';
  return buffer;
}

// Null, non-record objects and records of another type all give false before EqualsSameType runs.
bool Record::EqualsAny(const Object* other) const {
  const auto* record = dynamic_cast<const Record*>(other);
  if (record == nullptr || record->GetTypeIdentity() != GetTypeIdentity()) return false;
  return EqualsSameType(record);
}

// Null-aware comparison for nested records. The same pointer, including both null, is equal;
// exactly one null is unequal; otherwise a's EqualsSameType decides, and it rejects a different
// type.
bool RecordsEqual(const Record* a, const Record* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->EqualsSameType(b);
}

// std::type_info::hash_code is only guaranteed stable within one run, which the per-process keys
// already assume.
std::int32_t TypeHashSeed(TypeIdentity type) {
  return Fold(Mix(type.hash_code() ^ ProcessHashKeys().type));
}

// ---------------------------------------------------------------------------
// ZemraManifest

ZemraManifest::ZemraManifest()
    : manifest_version_(0),
      game_version_(std::string()),
      boot_info_(std::make_shared<BootConfig>()),
      config_(std::make_shared<PackageConfig>()),
      package_list_(std::make_shared<PackageCatalog>(std::make_shared<RecordList<Package>>(),
                                                     std::make_shared<RecordList<Package>>())),
      bin_file_list_(std::make_shared<RecordList<FileEntry>>()) {}

// Members are hashed in table order: nested records by content and the file list by identity. Two
// manifests that are equal under EqualsSameType therefore hash alike.
std::int32_t ZemraManifest::GetHashValue() const {
  return HashBuilder(GetTypeIdentity())
      .Int(manifest_version_)
      .Text(game_version_)
      .Nested(boot_info_.get())
      .Nested(config_.get())
      .Nested(package_list_.get())
      .List(bin_file_list_.get())
      .Result();
}

TypeIdentity ZemraManifest::GetTypeIdentity() const { return typeid(ZemraManifest); }

// When nesting is too deep, the guard throws platform::Error with kInsufficientStack. The method
// always returns true, so ToText always adds the space before "}".
bool ZemraManifest::AppendMembers(std::string& buffer) const {
  TextNestingGuard guard;
  MemberText(buffer)
      .Int("ManifestVersion = ", manifest_version_)
      .Text(", GameVersion = ", game_version_)
      .Nested(", BootInfo = ", boot_info_.get())
      .Nested(", Config = ", config_.get())
      .Nested(", PackageList = ", package_list_.get())
      .List(", BinFileList = ", bin_file_list_.get(), "List<FileEntry>");
  return true;
}

// Scalars and text compare by value, nested records through RecordsEqual, and bin_file_list_ by
// pointer. So two default-constructed manifests are unequal, because each allocates its own empty
// list.
bool ZemraManifest::EqualsSameType(const Record* other) const {
  if (other == this) return true;
  const ZemraManifest* o = SameType(*this, other);
  return o != nullptr && manifest_version_ == o->manifest_version_ &&
         game_version_ == o->game_version_ && RecordsEqual(boot_info_.get(), o->boot_info_.get()) &&
         RecordsEqual(config_.get(), o->config_.get()) &&
         RecordsEqual(package_list_.get(), o->package_list_.get()) &&
         bin_file_list_ == o->bin_file_list_;
}

// ---------------------------------------------------------------------------
// BootConfig

ZemraManifest::BootConfig::BootConfig()
    : exe_location_(std::string()),
      use_base_folder_for_saves_(false),
      extra_args_(std::string()),
      game_name_(std::string()),
      quayhold_location_(std::string()) {}

// Each absent text member adds 0, and the bool adds 1 or 0.
std::int32_t ZemraManifest::BootConfig::GetHashValue() const {
  return HashBuilder(GetTypeIdentity())
      .Text(exe_location_)
      .Bool(use_base_folder_for_saves_)
      .Text(extra_args_)
      .Text(game_name_)
      .Text(quayhold_location_)
      .Result();
}

TypeIdentity ZemraManifest::BootConfig::GetTypeIdentity() const { return typeid(BootConfig); }

// UseBaseFolderForSaves prints as True or False, not as a number.
bool ZemraManifest::BootConfig::AppendMembers(std::string& buffer) const {
  TextNestingGuard guard;
  MemberText(buffer)
      .Text("ExeLocation = ", exe_location_)
      .Bool(", UseBaseFolderForSaves = ", use_base_folder_for_saves_)
      .Text(", ExtraArgs = ", extra_args_)
      .Text(", GameName = ", game_name_)
      .Text(", QuayholdLocation = ", quayhold_location_);
  return true;
}

// std::optional equality treats two absent values as equal and treats absent as unequal to empty.
bool ZemraManifest::BootConfig::EqualsSameType(const Record* other) const {
  if (other == this) return true;
  const BootConfig* o = SameType(*this, other);
  return o != nullptr && exe_location_ == o->exe_location_ &&
         use_base_folder_for_saves_ == o->use_base_folder_for_saves_ &&
         extra_args_ == o->extra_args_ && game_name_ == o->game_name_ &&
         quayhold_location_ == o->quayhold_location_;
}

// ---------------------------------------------------------------------------
// PackageConfig

ZemraManifest::PackageConfig::PackageConfig()
    : zemra_password_(std::string()),
      zemra_iv_(std::string()),
      use_memory_stream_(true),
      cache_folder_base_(0),
      cache_folder_path_(std::string()),
      auto_clear_cache_(true),
      strict_cache_integrity_(false) {}

// The three bools each add 1 or 0, and CacheFolderBase adds its own value.
std::int32_t ZemraManifest::PackageConfig::GetHashValue() const {
  return HashBuilder(GetTypeIdentity())
      .Text(zemra_password_)
      .Text(zemra_iv_)
      .Bool(use_memory_stream_)
      .Int(cache_folder_base_)
      .Text(cache_folder_path_)
      .Bool(auto_clear_cache_)
      .Bool(strict_cache_integrity_)
      .Result();
}

TypeIdentity ZemraManifest::PackageConfig::GetTypeIdentity() const { return typeid(PackageConfig); }

// A negative CacheFolderBase prints with the locale's negative sign before its digits.
bool ZemraManifest::PackageConfig::AppendMembers(std::string& buffer) const {
  TextNestingGuard guard;
  MemberText(buffer)
      .Text("ZemraPassword = ", zemra_password_)
      .Text(", ZemraIv = ", zemra_iv_)
      .Bool(", UseMemoryStream = ", use_memory_stream_)
      .Int(", CacheFolderBase = ", cache_folder_base_)
      .Text(", CacheFolderPath = ", cache_folder_path_)
      .Bool(", AutoClearCache = ", auto_clear_cache_)
      .Bool(", StrictCacheIntegrity = ", strict_cache_integrity_);
  return true;
}

// Every member is a value, so the comparison involves no identities.
bool ZemraManifest::PackageConfig::EqualsSameType(const Record* other) const {
  if (other == this) return true;
  const PackageConfig* o = SameType(*this, other);
  return o != nullptr && zemra_password_ == o->zemra_password_ && zemra_iv_ == o->zemra_iv_ &&
         use_memory_stream_ == o->use_memory_stream_ &&
         cache_folder_base_ == o->cache_folder_base_ &&
         cache_folder_path_ == o->cache_folder_path_ && auto_clear_cache_ == o->auto_clear_cache_ &&
         strict_cache_integrity_ == o->strict_cache_integrity_;
}

// ---------------------------------------------------------------------------
// FileEntry

ZemraManifest::FileEntry::FileEntry(OptionalString file_name, OptionalString file_hash)
    : file_name_(std::move(file_name)), file_hash_(std::move(file_hash)) {}

// For example, FileName "a" with an absent FileHash gives s*M*M + HashText("a")*M + 0, modulo
// 2^32, where s is the seed and M is kMultiplier.
std::int32_t ZemraManifest::FileEntry::GetHashValue() const {
  return HashBuilder(GetTypeIdentity()).Text(file_name_).Text(file_hash_).Result();
}

TypeIdentity ZemraManifest::FileEntry::GetTypeIdentity() const { return typeid(FileEntry); }

// For example, name "a" with an absent hash appends "FileName = a, FileHash = ", and ToText then
// closes the brace.
bool ZemraManifest::FileEntry::AppendMembers(std::string& buffer) const {
  TextNestingGuard guard;
  MemberText(buffer).Text("FileName = ", file_name_).Text(", FileHash = ", file_hash_);
  return true;
}

// Two entries whose members are both absent compare equal.
bool ZemraManifest::FileEntry::EqualsSameType(const Record* other) const {
  if (other == this) return true;
  const FileEntry* o = SameType(*this, other);
  return o != nullptr && file_name_ == o->file_name_ && file_hash_ == o->file_hash_;
}

// ---------------------------------------------------------------------------
// PackageCatalog

ZemraManifest::PackageCatalog::PackageCatalog(std::shared_ptr<RecordList<Package>> base_content,
                                              std::shared_ptr<RecordList<Package>> extra_content)
    : base_content_(std::move(base_content)), extra_content_(std::move(extra_content)) {}

// Both package lists hash by identity, matching EqualsSameType, which compares the list pointers.
std::int32_t ZemraManifest::PackageCatalog::GetHashValue() const {
  return HashBuilder(GetTypeIdentity())
      .List(base_content_.get())
      .List(extra_content_.get())
      .Result();
}

TypeIdentity ZemraManifest::PackageCatalog::GetTypeIdentity() const {
  return typeid(PackageCatalog);
}

// Each list prints only as "List<Package>", or nothing when null, so the text form shows none of
// the packages.
bool ZemraManifest::PackageCatalog::AppendMembers(std::string& buffer) const {
  TextNestingGuard guard;
  MemberText(buffer)
      .List("BaseContent = ", base_content_.get(), "List<Package>")
      .List(", ExtraContent = ", extra_content_.get(), "List<Package>");
  return true;
}

// Equal only when both catalogs hold the same two list objects, or null in the same slot; separate
// lists with equal packages compare unequal.
bool ZemraManifest::PackageCatalog::EqualsSameType(const Record* other) const {
  if (other == this) return true;
  const PackageCatalog* o = SameType(*this, other);
  return o != nullptr && base_content_ == o->base_content_ && extra_content_ == o->extra_content_;
}

// ---------------------------------------------------------------------------
// Package

Package::Package(OptionalString package_id, OptionalString package_location,
                 std::int32_t package_version)
    : package_id_(std::move(package_id)),
      package_location_(std::move(package_location)),
      package_version_(package_version) {}

// PackageVersion adds its own value after the two text hashes.
std::int32_t Package::GetHashValue() const {
  return HashBuilder(GetTypeIdentity())
      .Text(package_id_)
      .Text(package_location_)
      .Int(package_version_)
      .Result();
}

TypeIdentity Package::GetTypeIdentity() const { return typeid(Package); }

// A negative PackageVersion prints with the locale's negative sign.
bool Package::AppendMembers(std::string& buffer) const {
  TextNestingGuard guard;
  MemberText(buffer)
      .Text("PackageId = ", package_id_)
      .Text(", PackageLocation = ", package_location_)
      .Int(", PackageVersion = ", package_version_);
  return true;
}

// All three members compare by value.
bool Package::EqualsSameType(const Record* other) const {
  if (other == this) return true;
  const Package* o = SameType(*this, other);
  return o != nullptr && package_id_ == o->package_id_ &&
         package_location_ == o->package_location_ && package_version_ == o->package_version_;
}

// ---------------------------------------------------------------------------
// FileCatalog

FileCatalog::FileCatalog() : catalog_(std::make_shared<RecordList<ZemraManifest::FileEntry>>()) {}

// The only member is a list, so the hash depends on the type seed and the list's address alone.
std::int32_t FileCatalog::GetHashValue() const {
  return HashBuilder(GetTypeIdentity()).List(catalog_.get()).Result();
}

TypeIdentity FileCatalog::GetTypeIdentity() const { return typeid(FileCatalog); }

// The entries are never printed; a null catalog list leaves just "Catalog = ".
bool FileCatalog::AppendMembers(std::string& buffer) const {
  TextNestingGuard guard;
  MemberText(buffer).List("Catalog = ", catalog_.get(), "List<FileEntry>");
  return true;
}

// Equal only when both catalogs hold the same list object, so copying the entries into a new list
// gives an unequal catalog.
bool FileCatalog::EqualsSameType(const Record* other) const {
  if (other == this) return true;
  const FileCatalog* o = SameType(*this, other);
  return o != nullptr && catalog_ == o->catalog_;
}

}  // namespace Pellmor::TessaryCommon
