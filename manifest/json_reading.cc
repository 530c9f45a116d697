#include "manifest/json_reading.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "manifest/json_settings.h"
#include "platform/error.h"

namespace Pellmor::TessaryCommon {
namespace {

using Json = nlohmann::json;

// The text as the tokenizer reads it, one character at a time, recording how
// far it has got. Used only to find where a reading rule was broken (see
// PositionOfEvent): the tracking costs too much on every read.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}

  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    *furthest_ = ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

bool IsIntegerToken(const std::string& token) {
  std::size_t i = token.size() > 0 && token[0] == '-' ? 1 : 0;
  if (i == token.size()) return false;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
  }
  return true;
}

// A reading rule broken at the tokenizer's event number `event` (counted
// from 1); its position in the text is found afterwards.
struct RuleBreach {
  std::string what;
  std::size_t event;
};

// Turns the tokenizer's events into records through the type mappings: a
// stack of frames, one per record or list being filled, and a count of the
// levels of a value being skipped.
class MappingReader {
 public:
  MappingReader(const TypeMapping& root, std::size_t max_records)
      : root_(root), max_depth_(root.settings().max_depth()), max_records_(max_records) {}

  MappedValue TakeResult() { return std::move(result_); }

  // The tokenizer's event interface.
  bool null() { return Scalar(JsonScalar{}); }
  bool boolean(bool value) {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::kBoolean;
    scalar.boolean = value;
    return Scalar(std::move(scalar));
  }
  bool number_integer(Json::number_integer_t value) {
    return Scalar(Number(true, static_cast<std::int64_t>(value)));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Scalar(Number(true, std::nullopt));
    }
    return Scalar(Number(true, static_cast<std::int64_t>(value)));
  }
  // Fractions and exponents arrive here, and so do integers beyond 64 bits
  // (as their token text).
  bool number_float(Json::number_float_t, const std::string& token) {
    if (!IsIntegerToken(token)) return Scalar(Number(false, std::nullopt));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) {
      return Scalar(Number(true, std::nullopt));
    }
    return Scalar(Number(true, value));
  }
  bool string(std::string& value) {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::kString;
    scalar.text = std::move(value);
    return Scalar(std::move(scalar));
  }
  bool binary(Json::binary_t&) {
    ++events_;
    Fail("binary values are not JSON");
  }
  bool start_object(std::size_t) {
    ++events_;
    Open(true);
    return true;
  }
  bool key(std::string& key) {
    ++events_;
    if (skip_depth_ > 0) return true;
    Frame& top = frames_.back();
    top.member = top.mapping->FindMember(key);
    skip_next_ = top.member == nullptr;
    return true;
  }
  bool end_object() {
    ++events_;
    Close();
    return true;
  }
  bool start_array(std::size_t) {
    ++events_;
    Open(false);
    return true;
  }
  bool end_array() {
    ++events_;
    Close();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    // Keep the tokenizer's own explanation, without its prefix and without
    // an echo of a possibly huge token.
    std::string detail = error.what();
    if (const auto colon = detail.find(": "); colon != std::string::npos) {
      detail.erase(0, colon + 2);
    }
    if (detail.size() > 200) detail = detail.substr(0, 200) + "...";
    // The tokenizer counts the character that broke the rule.
    ThrowAt(position > 0 ? position - 1 : 0, detail);
  }

 private:
  struct Frame {
    const TypeMapping* mapping = nullptr;
    std::shared_ptr<Record> record;                    // a settable record being filled
    std::vector<MappedValue> slots;                    // a positional record's arguments
    ListValue list;                                    // a list being filled
    const TypeMapping::BoundMember* member = nullptr;  // the member whose value comes next
  };

  static JsonScalar Number(bool integral, std::optional<std::int64_t> value) {
    JsonScalar scalar;
    scalar.kind = JsonScalar::Kind::kNumber;
    scalar.integral = integral;
    scalar.integer = value;
    return scalar;
  }

  [[noreturn]] void ThrowAt(std::size_t position, const std::string& what) const {
    throw platform::Error(platform::ErrorKind::kJson,
                          "Invalid JSON at byte " + std::to_string(position) + ": " + what);
  }

  [[noreturn]] void Fail(const std::string& what) const { throw RuleBreach{what, events_}; }

  [[noreturn]] static void TooLarge(std::size_t limit, const char* what) {
    throw platform::Error(platform::ErrorKind::kTooLarge,
                          "the document holds more than " + std::to_string(limit) + " " + what);
  }

  // Whether the coming value belongs to a key without a member, or lies
  // inside such a value.
  bool Skipping() {
    if (skip_depth_ > 0) return true;
    if (!skip_next_) return false;
    skip_next_ = false;
    return true;
  }

  // The mapping that reads the coming value.
  const TypeMapping& NextMapping() const {
    if (frames_.empty()) return root_;
    const Frame& top = frames_.back();
    if (top.mapping->kind() == MappingKind::kList) return top.mapping->ElementMapping();
    return top.member->Mapping();
  }

  // Where the coming value stands, for messages.
  std::string Where() const {
    if (frames_.empty()) return "the top-level value";
    const Frame& top = frames_.back();
    if (top.mapping->kind() == MappingKind::kList) return "an element of a " + top.mapping->name();
    return "the value of '" + top.member->key() + "'";
  }

  bool Scalar(JsonScalar&& scalar) {
    ++events_;
    if (Skipping()) return true;
    const TypeMapping& mapping = NextMapping();
    if (mapping.kind() == MappingKind::kValue) {
      MappedValue value;
      try {
        value = mapping.converter()->Read(scalar, mapping.type());
      } catch (const platform::Error& error) {
        if (error.kind() != platform::ErrorKind::kJson) throw;
        Fail(Where() + ": " + error.what());
      }
      Deliver(std::move(value));
    } else if (scalar.kind == JsonScalar::Kind::kNull) {
      if (mapping.kind() == MappingKind::kList) {
        Deliver(ListValue{nullptr, mapping.type()});
      } else {
        Deliver(std::shared_ptr<Record>());
      }
    } else {
      Fail(Where() + ": " + scalar.Describe() + " cannot be read as " + mapping.name());
    }
    return true;
  }

  void Open(bool object) {
    if (++depth_ > max_depth_) {
      Fail("more than " + std::to_string(max_depth_) + " levels of nesting");
    }
    if (Skipping()) {
      ++skip_depth_;
      return;
    }
    const TypeMapping& mapping = NextMapping();
    if (object && ++records_ > max_records_) TooLarge(max_records_, "records");
    Frame frame;
    frame.mapping = &mapping;
    if (object && mapping.kind() == MappingKind::kSettableRecord) {
      frame.record = mapping.CreateRecord();
    } else if (object && mapping.kind() == MappingKind::kPositionalRecord) {
      frame.slots = mapping.ZeroArguments();
    } else if (!object && mapping.kind() == MappingKind::kList) {
      frame.list = mapping.CreateList();
    } else {
      Fail(Where() + ": " + (object ? "an object" : "an array") + " cannot be read as " +
           mapping.name());
    }
    frames_.push_back(std::move(frame));
  }

  void Close() {
    --depth_;
    if (skip_depth_ > 0) {
      --skip_depth_;
      return;
    }
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    switch (frame.mapping->kind()) {
      case MappingKind::kSettableRecord: Deliver(std::move(frame.record)); break;
      case MappingKind::kPositionalRecord: Deliver(frame.mapping->Construct(frame.slots)); break;
      default: Deliver(std::move(frame.list)); break;
    }
  }

  // Stores a finished value where it belongs: in the member whose key came
  // last, at the end of the list being filled, or as the result.
  void Deliver(MappedValue value) {
    if (frames_.empty()) {
      result_ = std::move(value);
      return;
    }
    Frame& top = frames_.back();
    switch (top.mapping->kind()) {
      case MappingKind::kList:
        if (++elements_ > 2 * max_records_) TooLarge(2 * max_records_, "list elements");
        top.mapping->Append(top.list, std::move(value));
        return;
      case MappingKind::kPositionalRecord:
        top.slots[static_cast<std::size_t>(top.member->argument())] = std::move(value);
        break;
      default: top.member->info().set(*top.record, std::move(value)); break;
    }
    top.member = nullptr;
  }

  const TypeMapping& root_;
  const int max_depth_;
  const std::size_t max_records_;
  std::size_t records_ = 0;
  std::size_t elements_ = 0;
  std::size_t events_ = 0;
  std::vector<Frame> frames_;
  int depth_ = 0;
  int skip_depth_ = 0;
  bool skip_next_ = false;
  MappedValue result_;
};

// Tokenizes `text` again up to its event number `event` and gives the offset
// of the last character the tokenizer had read by then.
std::size_t PositionOfEvent(std::string_view text, std::size_t event) {
  struct EventCounter : nlohmann::json_sax<Json> {
    explicit EventCounter(std::size_t event) : last(event) {}
    bool Count() { return ++seen < last; }
    bool null() override { return Count(); }
    bool boolean(bool) override { return Count(); }
    bool number_integer(number_integer_t) override { return Count(); }
    bool number_unsigned(number_unsigned_t) override { return Count(); }
    bool number_float(number_float_t, const string_t&) override { return Count(); }
    bool string(string_t&) override { return Count(); }
    bool binary(binary_t&) override { return Count(); }
    bool start_object(std::size_t) override { return Count(); }
    bool key(string_t&) override { return Count(); }
    bool end_object() override { return Count(); }
    bool start_array(std::size_t) override { return Count(); }
    bool end_array() override { return Count(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
      return false;
    }
    std::size_t last;
    std::size_t seen = 0;
  } counter(event);
  const char* furthest = text.data();
  Json::sax_parse(TrackingIterator(text.data(), &furthest),
                  TrackingIterator(text.data() + text.size(), &furthest), &counter,
                  Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
  const auto read = static_cast<std::size_t>(furthest - text.data());
  return read > 0 ? read - 1 : 0;
}

}  // namespace

MappedValue ReadJson(std::string_view text, const TypeMapping& root, std::size_t max_records) {
  // The tokenizer would pass over a byte-order mark silently; here U+FEFF
  // is no whitespace.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    throw platform::Error(
        platform::ErrorKind::kJson,
        "Invalid JSON at byte 0: U+FEFF (a byte-order mark) cannot begin a value");
  }
  MappingReader reader(root, max_records);
  try {
    Json::sax_parse(text.data(), text.data() + text.size(), &reader, Json::input_format_t::json,
                    /*strict=*/true, /*ignore_comments=*/false);
  } catch (const RuleBreach& breach) {
    throw platform::Error(platform::ErrorKind::kJson,
                          "Invalid JSON at byte " +
                              std::to_string(PositionOfEvent(text, breach.event)) + ": " +
                              breach.what);
  }
  // The tokenizer takes a NUL character for the end of the input, so a value
  // followed by U+0000 and then anything at all would pass. Unescaped U+0000
  // is valid nowhere in JSON text (inside a string the tokenizer refuses it),
  // so one left in a text read whole lies after the value.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw platform::Error(
        platform::ErrorKind::kJson,
        "Invalid JSON at byte " + std::to_string(nul) + ": U+0000 after the top-level value");
  }
  return reader.TakeResult();
}

}  // namespace Pellmor::TessaryCommon
