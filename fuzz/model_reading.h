#ifndef FUZZ_MODEL_READING_H_
#define FUZZ_MODEL_READING_H_

#include <string_view>

#include "fuzz/document_checks.h"

namespace Pellmor::TessaryCommon::fuzzing {

// A second, much simpler reading of a decoded text, to hold the reader
// against: an independent tokenizer (nlohmann-json's) builds the whole value
// as a tree, and a walk over the tree applies the reading rules through the
// mappings' generic member and argument tables. The reader's own scanner and
// its typed object readers (grammar, skipping, depth counting, repeated keys,
// construction slots, kind checks) are left out, so that is what a
// difference points at. Errors are of kind JSON only.
Outcome ReadTextByModel(Document document, std::string_view text);

}  // namespace Pellmor::TessaryCommon::fuzzing

#endif  // FUZZ_MODEL_READING_H_
