#include "manifest/record_table.h"

#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include "errors/error.h"
#include "manifest/number_format.h"

namespace Pellmor::TessaryCommon {
namespace {

// Hash values are only ever compared within one run, so every process picks
// its own keys: nothing can come to depend on a particular value.
struct HashKeys {
  std::uint64_t type;
  std::uint64_t text;
  std::uint64_t identity;
};

const HashKeys& ProcessHashKeys() {
  static const HashKeys keys = [] {
    std::random_device device;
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

std::int32_t Fold(std::uint64_t x) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(x ^ (x >> 32)));
}

// Text forms nest only a few levels (a manifest holds records that hold
// none), so a depth limit stands in for a check of the remaining stack.
constexpr int kMaxTextNesting = 128;
thread_local int text_nesting = 0;

}  // namespace

std::string Object::ToText() const { return typeid(*this).name(); }

bool Object::EqualsAny(const Object* other) const { return other == this; }

std::int32_t Object::GetHashValue() const { return record_values::HashIdentity(this); }

std::string Record::ToText() const {
  std::string buffer = TypeName();
  buffer += " { ";
  if (AppendMembers(buffer)) buffer += ' ';
  buffer += '}';
  return buffer;
}

bool Record::EqualsAny(const Object* other) const {
  const auto* record = dynamic_cast<const Record*>(other);
  if (record == nullptr || record->GetTypeIdentity() != GetTypeIdentity()) return false;
  return EqualsSameType(record);
}

bool RecordsEqual(const Record* a, const Record* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->EqualsSameType(b);
}

std::int32_t TypeHashSeed(TypeIdentity type) {
  return Fold(Mix(type.hash_code() ^ ProcessHashKeys().type));
}

namespace record_values {

std::int32_t HashText(const OptionalString& text) {
  if (!text) return 0;
  std::uint64_t h = ProcessHashKeys().text;
  for (const char c : *text) {
    h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;  // FNV-1a step
  }
  return Fold(Mix(h ^ text->size()));
}

std::int32_t HashIdentity(const void* object) {
  if (object == nullptr) return 0;
  return Fold(Mix(reinterpret_cast<std::uintptr_t>(object) ^ ProcessHashKeys().identity));
}

TextNestingGuard::TextNestingGuard() {
  if (text_nesting >= kMaxTextNesting) {
    throw errors::Error(errors::ErrorKind::kInsufficientStack,
                        "Insufficient stack to continue the text form safely.");
  }
  ++text_nesting;
}

TextNestingGuard::~TextNestingGuard() { --text_nesting; }

// The digits without grouping or leading zeros; a negative value after the
// negative sign of the user's number format (manifest/number_format.h).
void AppendInt(std::string& buffer, std::int32_t value) {
  if (value < 0) buffer += NegativeSign();
  const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  buffer.append(digits, end);
}

}  // namespace record_values
}  // namespace Pellmor::TessaryCommon
