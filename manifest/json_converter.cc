/*
 * Provides the three built-in scalar converters and the refusing Read and Write of converter
 * factories. Each converter checks the kind of the JsonScalar the reader hands over and raises
 * ErrorKind::kJson naming what it wanted. The reader then adds the byte position and place. Each
 * converter object is built once, on the first call of its accessor, and shared from then on.
 */
#include "manifest/json_converter.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "errors/error.h"
#include "manifest/json_writer.h"

namespace Pellmor::TessaryCommon {
namespace {

// The kJson kind matters: DocumentReader::ReadScalar adds the position only to errors of this kind
// and rethrows any other kind unchanged.
[[noreturn]] void ThrowWrongKind(const char* wanted, const JsonScalar& scalar) {
  throw errors::Error(errors::ErrorKind::kJson,
                      std::string("expected ") + wanted + ", found " + scalar.Describe());
}

class BooleanConverterImpl final : public Converter {
 public:
  bool CanConvert(TypeIdentity type) const override { return type == typeid(bool); }
  std::string TypeName() const override { return "BooleanConverter"; }
  MappedValue Read(JsonScalar& scalar, TypeIdentity) const override {
    if (scalar.kind != JsonScalar::Kind::kBoolean) ThrowWrongKind("true or false", scalar);
    return scalar.boolean;
  }
  void Write(JsonWriter& writer, const MappedValue& value) const override {
    writer.WriteBooleanValue(ValueAs<bool>(value));
  }
};

class Int32ConverterImpl final : public Converter {
 public:
  bool CanConvert(TypeIdentity type) const override { return type == typeid(std::int32_t); }
  std::string TypeName() const override { return "Int32Converter"; }
  MappedValue Read(JsonScalar& scalar, TypeIdentity) const override {
    if (scalar.kind != JsonScalar::Kind::kNumber) ThrowWrongKind("a 32-bit integer", scalar);
    // The integral flag is false for any token with a fraction or an exponent, so 1.0 and 1e3 are
    // refused although their values are whole.
    if (!scalar.integral) {
      throw errors::Error(errors::ErrorKind::kJson,
                          "a 32-bit integer has no fraction and no exponent");
    }
    // The integer is empty when the integral token did not fit an int64, so a huge literal also
    // lands here; 2147483648 fits an int64 but exceeds the int32 maximum and is refused.
    if (!scalar.integer || *scalar.integer < std::numeric_limits<std::int32_t>::min() ||
        *scalar.integer > std::numeric_limits<std::int32_t>::max()) {
      throw errors::Error(errors::ErrorKind::kJson,
                          "the number is outside the range of a 32-bit integer");
    }
    return static_cast<std::int32_t>(*scalar.integer);
  }
  void Write(JsonWriter& writer, const MappedValue& value) const override {
    writer.WriteNumberValue(ValueAs<std::int32_t>(value));
  }
};

class StringConverterImpl final : public Converter {
 public:
  bool CanConvert(TypeIdentity type) const override { return type == typeid(std::string); }
  std::string TypeName() const override { return "StringConverter"; }
  MappedValue Read(JsonScalar& scalar, TypeIdentity) const override {
    // Unlike the boolean and integer converters, this one accepts null and returns an absent
    // OptionalString; Write mirrors this by writing null for an absent string.
    if (scalar.kind == JsonScalar::Kind::kNull) return OptionalString();
    if (scalar.kind != JsonScalar::Kind::kString) ThrowWrongKind("a string", scalar);
    return OptionalString(std::move(scalar.text));
  }
  void Write(JsonWriter& writer, const MappedValue& value) const override {
    const OptionalString& text = ValueAs<OptionalString>(value);
    if (text) {
      writer.WriteStringValue(*text);
    } else {
      writer.WriteNullValue();
    }
  }
};

[[noreturn]] void ThrowConvertsNothing(const ConverterFactory& factory) {
  throw errors::Error(
      errors::ErrorKind::kInvalidOperation,
      "The converter factory '" + factory.TypeName() + "' cannot convert values itself.");
}

}  // namespace

// These are final, so no factory can replace them. They raise kInvalidOperation rather than kJson,
// so the reader's catch passes them on instead of reporting a JSON position.
MappedValue ConverterFactory::Read(JsonScalar&, TypeIdentity) const { ThrowConvertsNothing(*this); }

void ConverterFactory::Write(JsonWriter&, const MappedValue&) const { ThrowConvertsNothing(*this); }

const std::shared_ptr<Converter>& BooleanConverter() {
  // A function-local static is initialized once even under concurrent first calls, and the
  // returned reference stays valid for the rest of the program.
  static const std::shared_ptr<Converter> converter = std::make_shared<BooleanConverterImpl>();
  return converter;
}

const std::shared_ptr<Converter>& Int32Converter() {
  static const std::shared_ptr<Converter> converter = std::make_shared<Int32ConverterImpl>();
  return converter;
}

const std::shared_ptr<Converter>& StringConverter() {
  static const std::shared_ptr<Converter> converter = std::make_shared<StringConverterImpl>();
  return converter;
}

}  // namespace Pellmor::TessaryCommon
