#include "fuzz/model_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "manifest/json_settings.h"

namespace Pellmor::TessaryCommon::fuzzing {
namespace {

using Json = nlohmann::json;

struct ModelError {
  std::string what;
};

// One JSON value as a tree that keeps every member of an object, repeated
// keys included, in document order (the tokenizer's own tree keeps a
// repeated key once).
struct Node {
  enum class Kind { kNull, kBoolean, kSigned, kUnsigned, kFloat, kString, kObject, kArray };

  explicit Node(Kind of = Kind::kNull) : kind(of) {}

  Kind kind;
  bool boolean = false;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  std::string text;
  std::vector<std::string> keys;  // an object's keys, each with the value at its index
  std::vector<Node> values;       // an object's values or an array's elements

  bool structured() const { return kind == Kind::kObject || kind == Kind::kArray; }
  const char* Describe() const {
    static constexpr const char* kNames[] = {"null",     "a boolean", "a number",  "a number",
                                             "a number", "a string",  "an object", "an array"};
    return kNames[static_cast<int>(kind)];
  }
};

// Builds the tree from the tokenizer's events.
class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  Node TakeTree() { return std::move(root_); }

  bool null() override { return Add(Node()); }
  bool boolean(bool value) override {
    Node node(Node::Kind::kBoolean);
    node.boolean = value;
    return Add(std::move(node));
  }
  bool number_integer(number_integer_t value) override {
    Node node(Node::Kind::kSigned);
    node.signed_value = value;
    return Add(std::move(node));
  }
  bool number_unsigned(number_unsigned_t value) override {
    Node node(Node::Kind::kUnsigned);
    node.unsigned_value = value;
    return Add(std::move(node));
  }
  bool number_float(number_float_t, const string_t&) override {
    return Add(Node(Node::Kind::kFloat));
  }
  bool string(string_t& value) override {
    Node node(Node::Kind::kString);
    node.text = std::move(value);
    return Add(std::move(node));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    open_.push_back(Node(Node::Kind::kObject));
    return true;
  }
  bool key(string_t& key) override {
    open_.back().keys.push_back(std::move(key));
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    open_.push_back(Node(Node::Kind::kArray));
    return true;
  }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Add(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
    } else {
      open_.back().values.push_back(std::move(node));
    }
    return true;
  }
  bool Close() {
    Node node = std::move(open_.back());
    open_.pop_back();
    return Add(std::move(node));
  }

  std::vector<Node> open_;
  Node root_;
};

bool IsNumberToken(std::string_view token) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t first = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i > first;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

// The tokenizer refuses a number beyond the range of a double ("number
// overflow") although it is valid JSON. Each such token outside strings gives
// way to a stand-in that reads alike under every rule here: a token without
// fraction or exponent to one beyond the 32-bit range, any other to a
// fraction. Grammar errors are left as they are.
std::string WithoutOverflowingNumbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\' && i + 1 < text.size()) {
        out.append(text.substr(i, 2));
        i += 2;
        continue;
      }
      in_string = c != '"';
      out += c;
      ++i;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      while (end < text.size() &&
             std::string_view("+-.eE0123456789").find(text[end]) != std::string_view::npos) {
        ++end;
      }
      const std::string token(text.substr(i, end - i));
      if (IsNumberToken(token) && std::isinf(std::strtod(token.c_str(), nullptr))) {
        const bool integral = token.find_first_of(".eE") == std::string::npos;
        out += integral ? "99999999999" : "0.5";
      } else {
        out += token;
      }
      i = end;
      continue;
    }
    in_string = c == '"';
    out += c;
    ++i;
  }
  return out;
}

// Objects and arrays open at once at the deepest point, the value itself
// counting one.
int Depth(const Node& node) {
  if (!node.structured()) return 0;
  int deepest = 0;
  for (const Node& value : node.values) deepest = std::max(deepest, Depth(value));
  return deepest + 1;
}

[[noreturn]] void WrongKind(const char* wanted, const Node& value) {
  throw ModelError{std::string(wanted) + " expected, not " + value.Describe()};
}

MappedValue ReadScalar(const Node& value, const TypeMapping& mapping) {
  const TypeIdentity type = mapping.type();
  if (type == typeid(std::int32_t)) {
    // Integer tokens only: a fraction or an exponent makes a float, and so
    // does an integer beyond 64 bits.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (value.kind == Node::Kind::kSigned && value.signed_value >= kMin &&
        value.signed_value <= kMax) {
      return static_cast<std::int32_t>(value.signed_value);
    }
    if (value.kind == Node::Kind::kUnsigned && value.unsigned_value <= kMax) {
      return static_cast<std::int32_t>(value.unsigned_value);
    }
    WrongKind("a 32-bit integer", value);
  }
  if (type == typeid(bool)) {
    if (value.kind == Node::Kind::kBoolean) return value.boolean;
    WrongKind("a boolean", value);
  }
  if (type == typeid(std::string)) {
    if (value.kind == Node::Kind::kNull) return OptionalString();
    if (value.kind == Node::Kind::kString) return OptionalString(value.text);
    WrongKind("a string", value);
  }
  Finding("a value mapping of an unknown type: " + mapping.name());
}

MappedValue ReadValue(const Node& value, const TypeMapping& mapping);

std::shared_ptr<Record> ReadRecord(const Node& value, const TypeMapping& mapping) {
  if (value.kind != Node::Kind::kObject) WrongKind("an object", value);
  // Every occurrence of a key is read; the later one is stored over the
  // earlier.
  if (mapping.kind() == MappingKind::kSettableRecord) {
    std::shared_ptr<Record> record = mapping.CreateRecord();
    for (std::size_t i = 0; i < value.keys.size(); ++i) {
      if (const auto* member = mapping.FindMember(value.keys[i])) {
        member->info().set(*record, ReadValue(value.values[i], member->Mapping()));
      }
    }
    return record;
  }
  std::vector<MappedValue> slots = mapping.ZeroArguments();
  for (std::size_t i = 0; i < value.keys.size(); ++i) {
    if (const auto* member = mapping.FindMember(value.keys[i])) {
      slots.at(static_cast<std::size_t>(member->argument())) =
          ReadValue(value.values[i], member->Mapping());
    }
  }
  return mapping.Construct(slots);
}

MappedValue ReadValue(const Node& value, const TypeMapping& mapping) {
  switch (mapping.kind()) {
    case MappingKind::kValue: return ReadScalar(value, mapping);
    case MappingKind::kList: {
      if (value.kind == Node::Kind::kNull) return ListValue{nullptr, mapping.type()};
      if (value.kind != Node::Kind::kArray) WrongKind("an array", value);
      ListValue list = mapping.CreateList();
      for (const Node& element : value.values) {
        mapping.Append(list, element.kind == Node::Kind::kNull
                                 ? std::shared_ptr<Record>()
                                 : ReadRecord(element, mapping.ElementMapping()));
      }
      return list;
    }
    default:
      if (value.kind == Node::Kind::kNull) return std::shared_ptr<Record>();
      return ReadRecord(value, mapping);
  }
}

}  // namespace

Outcome ReadTextByModel(Document document, std::string_view text) {
  return Capture([&]() -> std::shared_ptr<Record> {
    const auto fail = [](const std::string& what) -> std::shared_ptr<Record> {
      throw errors::Error(errors::ErrorKind::kJson, "model: " + what);
    };
    // The tokenizer passes over a leading byte-order mark and stops at a NUL
    // character; neither is JSON text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") return fail("byte-order mark");
    if (text.find('\0') != std::string_view::npos) return fail("NUL character");
    TreeBuilder builder;
    const std::string parsed = WithoutOverflowingNumbers(text);
    if (!Json::sax_parse(parsed.begin(), parsed.end(), &builder, Json::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false)) {
      return fail("not one JSON value");
    }
    const Node tree = builder.TakeTree();
    const TypeMapping& root = RootMapping(document);
    if (Depth(tree) > root.settings().max_depth()) return fail("too deep");
    try {
      if (tree.kind == Node::Kind::kNull) return nullptr;
      return ReadRecord(tree, root);
    } catch (const ModelError& error) {
      return fail(error.what);
    }
  });
}

}  // namespace Pellmor::TessaryCommon::fuzzing
