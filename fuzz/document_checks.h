#ifndef FUZZ_DOCUMENT_CHECKS_H_
#define FUZZ_DOCUMENT_CHECKS_H_

// What the fuzz targets hold every read to. A broken rule is a finding: it
// is printed and the process aborts, so that libFuzzer keeps the input.
// Only errors::Error is ever caught; any other exception leaves the target
// and ends the process at the point where it was thrown, which libFuzzer
// reports as a crash with that stack.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "manifest/mapped_value.h"
#include "manifest/type_mapping.h"

namespace Pellmor::TessaryCommon::fuzzing {

enum class Document { kManifest, kCatalog };

const char* DocumentName(Document document);

// The mapping of the document's top-level record, from its serializer
// context's default instance: the one the readers use.
const TypeMapping& RootMapping(Document document);

// What one read gave: a record (absent for a document that is JSON null) or
// the kind of the error it raised.
struct Outcome {
  std::optional<errors::ErrorKind> error;
  std::string message;  // the error's message
  MappedValue value;    // a std::shared_ptr<Record> when there is no error
};

// Runs `read`, which returns the record, keeping a errors::Error as the
// outcome. Anything else thrown passes through.
template <class Read>
Outcome Capture(Read read) {
  Outcome outcome;
  try {
    outcome.value = std::shared_ptr<Record>(read());
  } catch (const errors::Error& error) {
    outcome.error = error.kind();
    outcome.message = error.what();
  }
  return outcome;
}

// Reads a decoded text with the document's root mapping, as the readers do
// once the file is decompressed and decoded.
Outcome ReadText(Document document, std::string_view text);

[[noreturn]] void Finding(const std::string& what);

// The record that `value` holds (null when it is absent); a finding when it
// holds no record at all.
const Record* RecordOf(const MappedValue& value);

// A finding unless the outcome is a record or an error of one of `allowed`.
void CheckErrorKind(Document document, const Outcome& outcome,
                    std::initializer_list<errors::ErrorKind> allowed);

// Where two values read with `mapping` first differ, member by member and
// lists element by element (by content, not by identity); nothing when they
// hold the same values. Records without lists must also agree with their own
// equality and hash value.
std::optional<std::string> FirstDifference(const MappedValue& a, const MappedValue& b,
                                           const TypeMapping& mapping);

// A finding unless both outcomes are the same error kind, or both are
// records holding the same member values. `what` names the comparison,
// `context` ends the report.
void CheckSameOutcome(Document document, const Outcome& expected, const Outcome& actual,
                      const std::string& what, const std::string& context = "");

// The document's record written by its root mapping's writer.
std::string WriteDocument(Document document, const MappedValue& record);

// Writes an accepted record back, reads the text with `read_back` (a
// function from the written text to an Outcome) and checks that the same
// member values come back, and that writing those gives the same text again.
// A text written by the writer is ASCII only.
template <class ReadBack>
void CheckRoundTrip(Document document, const Outcome& accepted, ReadBack read_back);

// The decoded text without JSON whitespace around it is "null".
bool IsJsonNull(std::string_view text);

// --- implementation of the template ---

void CheckWrittenText(Document document, const std::string& written);
void CheckReadBack(Document document, const Outcome& accepted, const std::string& written,
                   const Outcome& again);

template <class ReadBack>
void CheckRoundTrip(Document document, const Outcome& accepted, ReadBack read_back) {
  const std::string written = WriteDocument(document, accepted.value);
  CheckWrittenText(document, written);
  CheckReadBack(document, accepted, written, read_back(written));
}

}  // namespace Pellmor::TessaryCommon::fuzzing

#endif  // FUZZ_DOCUMENT_CHECKS_H_
