#ifndef MANIFEST_JSON_CONVERTER_H_
#define MANIFEST_JSON_CONVERTER_H_

#include <memory>
#include <string>

#include "manifest/mapped_value.h"
#include "manifest/record_table.h"

namespace Pellmor::TessaryCommon {

class JsonSettings;
class JsonWriter;

// Reads and writes whole values of the types that pass its CanConvert test.
// A value mapping reads and writes through one converter.
class Converter {
 public:
  virtual ~Converter() = default;

  virtual bool CanConvert(TypeIdentity type) const = 0;

  // The name of the converter's own type, for messages.
  virtual std::string TypeName() const = 0;

  // A value of `type` from one JSON scalar. A scalar of the wrong kind raises
  // ErrorKind::kJson (the reader adds the position).
  virtual MappedValue Read(JsonScalar& scalar, TypeIdentity type) const = 0;

  // Writes `value` as one JSON value.
  virtual void Write(JsonWriter& writer, const MappedValue& value) const = 0;
};

// A converter that makes the converter that does the work, per type.
class ConverterFactory : public Converter {
 public:
  // The converter for `type` under `settings`; may be null.
  virtual std::shared_ptr<Converter> CreateConverter(TypeIdentity type,
                                                     const JsonSettings& settings) const = 0;

  // A factory converts nothing itself: both raise ErrorKind::kInvalidOperation.
  MappedValue Read(JsonScalar& scalar, TypeIdentity type) const final;
  void Write(JsonWriter& writer, const MappedValue& value) const final;
};

// The facility's own converters: JSON true and false; 32-bit integers from
// number tokens without fraction or exponent; strings, null giving an absent
// string.
const std::shared_ptr<Converter>& BooleanConverter();
const std::shared_ptr<Converter>& Int32Converter();
const std::shared_ptr<Converter>& StringConverter();

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_JSON_CONVERTER_H_
