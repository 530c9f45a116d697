#ifndef FUZZ_MODEL_READING_H_
#define FUZZ_MODEL_READING_H_

#include <string_view>

#include "fuzz/document_checks.h"

namespace Pellmor::TessaryCommon::fuzzing {

// A second, much simpler reading of a decoded text, to hold the reader
// against: the tokenizer's own tree parser builds the whole value, and a walk
// over the tree applies the reading rules through the same member tables.
// Only the reader's event-driven state machine (skipping, depth counting,
// repeated keys, construction slots, kind checks) is left out, so that is
// what a difference points at. Errors are of kind JSON only.
Outcome ReadTextByModel(Document document, std::string_view text);

}  // namespace Pellmor::TessaryCommon::fuzzing

#endif  // FUZZ_MODEL_READING_H_
