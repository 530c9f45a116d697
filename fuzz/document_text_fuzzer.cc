// libFuzzer target: arbitrary bytes as the decompressed content of a
// document, read the way both readers read it once the Brotli stream is
// decoded. The first byte chooses the document (even: the manifest, odd: the
// file catalog; the seed corpus uses '0' and '1'), the rest is the content.
//
// Every input must give a record, no record for a JSON null, or a JSON or
// size error, and the same outcome as a simpler model of reading; an
// accepted record, written back and read again, must hold the same member
// values.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/document_checks.h"
#include "fuzz/model_reading.h"
#include "manifest/utf8.h"

namespace Pellmor::TessaryCommon::fuzzing {
namespace {

// A JSON error names the byte where the text broke a rule: one inside the
// text, or its end when the text ended too soon.
void CheckErrorPosition(const Outcome& outcome, const std::string& text) {
  static constexpr std::string_view kLead = "Invalid JSON at byte ";
  const std::string_view message = outcome.message;
  std::size_t position = 0;
  const auto digits = message.substr(std::min(kLead.size(), message.size()));
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
  if (message.substr(0, kLead.size()) != kLead || error != std::errc() || end == digits.data() ||
      position > text.size()) {
    Finding("a JSON error without a position inside the text of " + std::to_string(text.size()) +
            " bytes: " + outcome.message);
  }
}

void CheckText(Document document, const std::string& content) {
  const std::string text = DecodeUtf8(content);
  if (DecodeUtf8(text) != text) Finding("decoded text still holds invalid UTF-8");

  const Outcome outcome = ReadText(document, text);
  CheckErrorKind(document, outcome, {errors::ErrorKind::kJson, errors::ErrorKind::kTooLarge});
  CheckSameOutcome(document, ReadTextByModel(document, text), outcome,
                   "read by the model and by the reader", "\n  text:     " + text);
  if (outcome.error == errors::ErrorKind::kJson) CheckErrorPosition(outcome, text);
  if (outcome.error) return;
  const bool absent = RecordOf(outcome.value) == nullptr;
  if (absent != IsJsonNull(text)) {
    Finding(std::string(absent ? "no record for a text that is not null: "
                               : "a record for the text null: ") +
            text);
  }
  if (absent) return;
  CheckRoundTrip(document, outcome,
                 [document](const std::string& written) { return ReadText(document, written); });
}

}  // namespace
}  // namespace Pellmor::TessaryCommon::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Pellmor::TessaryCommon::fuzzing;
  if (size == 0) return 0;
  const Document document = data[0] % 2 == 0 ? Document::kManifest : Document::kCatalog;
  CheckText(document, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
