/*
 * Compares read outcomes for the fuzz targets and turns each broken rule into a Finding that
 * prints and aborts. ReadText reads a text with the document's root mapping and captures any
 * errors::Error as an Outcome. FirstDifference walks two values by mapping kind: scalars directly,
 * lists element by element, records member by member, recursing through the same function. It
 * builds a path-like report such as "catalog: [3] fileHash: different values". CheckSameOutcome
 * and CheckReadBack build on it: write the record, check it is ASCII only, read it back, compare,
 * and write again to get the same text.
 */
#include "fuzz/document_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "manifest/file_list_serializer.h"
#include "manifest/json_reading.h"
#include "manifest/json_writer.h"
#include "manifest/manifest_serializer.h"
#include "manifest/records.h"

namespace Pellmor::TessaryCommon::fuzzing {
namespace {

using FileEntry = ZemraManifest::FileEntry;

// The elements of a list of either list type; null for an absent list.
std::optional<std::vector<std::shared_ptr<Record>>> ElementsOf(const MappedValue& value) {
  const auto* list = std::get_if<ListValue>(&value);
  // Finding never returns, so list is non-null from here on.
  if (list == nullptr) Finding("a list member holds a " + MappedValueKind(value));
  if (list->object == nullptr) return std::nullopt;
  std::vector<std::shared_ptr<Record>> elements;
  // Copies the typed element pointers as Record pointers, so both list types are compared through
  // one path.
  const auto collect = [&elements](const auto& records) {
    elements.assign(records.begin(), records.end());
  };
  // Only the two list types named here are known; any other list type is a finding.
  if (list->type == typeid(RecordList<FileEntry>)) {
    collect(*ListAs<FileEntry>(value));
  } else if (list->type == typeid(RecordList<Package>)) {
    collect(*ListAs<Package>(value));
  } else {
    Finding(std::string("a list of an unknown type: ") + list->type.name());
  }
  return elements;
}

bool HasListMember(const TypeMapping& mapping) {
  return std::any_of(mapping.Members().begin(), mapping.Members().end(), [](const auto& member) {
    return member.Mapping().kind() == MappingKind::kList;
  });
}

std::optional<std::string> ScalarDifference(const MappedValue& a, const MappedValue& b) {
  // Different variant alternatives, e.g. an int32 against a bool, differ whatever their values.
  if (a.index() != b.index()) return "a " + MappedValueKind(a) + " and a " + MappedValueKind(b);
  if (const auto* number = std::get_if<std::int32_t>(&a)) {
    if (*number == std::get<std::int32_t>(b)) return std::nullopt;
  } else if (const auto* flag = std::get_if<bool>(&a)) {
    if (*flag == std::get<bool>(b)) return std::nullopt;
  } else if (const auto* text = std::get_if<OptionalString>(&a)) {
    if (*text == std::get<OptionalString>(b)) return std::nullopt;
  } else {
    // This is reported as a difference, not a finding, so the caller's report names the member.
    return "a value member holding a " + MappedValueKind(a);
  }
  return "different values";
}

std::optional<std::string> RecordDifference(const Record* a, const Record* b,
                                            const TypeMapping& mapping) {
  // Two absent records are equal; one absent and one present differ, and the message says which
  // side is absent.
  if (a == nullptr || b == nullptr) {
    if (a == b) return std::nullopt;
    return a == nullptr ? "an absent and a present record" : "a present and an absent record";
  }
  // Both records must be of the mapping's type before its members are read from them.
  if (a->GetTypeIdentity() != mapping.type() || b->GetTypeIdentity() != mapping.type()) {
    return std::string("records of types ") + a->TypeName() + " and " + b->TypeName();
  }
  std::optional<std::string> difference;
  // Stops at the first differing member and prefixes its key, e.g. "fileHash: different values".
  for (const auto& member : mapping.Members()) {
    difference = FirstDifference(member.info().get(*a), member.info().get(*b), member.Mapping());
    if (difference) {
      difference = member.key() + ": " + *difference;
      break;
    }
  }
  // Records without lists compare by value throughout: their own equality
  // must say what the member walk says, and equal ones hash alike.
  if (!HasListMember(mapping)) {
    // EqualsAny must be true exactly when the member walk found no difference.
    if (a->EqualsAny(b) != !difference) {
      return std::string(mapping.name()) + "'s own equality says " +
             (difference ? "equal where " + *difference : "unequal for equal members");
    }
    if (!difference && a->GetHashValue() != b->GetHashValue()) {
      return mapping.name() + ": equal records with different hash values";
    }
  }
  return difference;
}

std::optional<std::string> ListDifference(const MappedValue& a, const MappedValue& b,
                                          const TypeMapping& mapping) {
  // ElementsOf aborts on a value that is not a list, so only absent or present lists reach the
  // checks below.
  const auto first = ElementsOf(a);
  const auto second = ElementsOf(b);
  if (!first || !second) {
    if (!first && !second) return std::nullopt;
    return !first ? "an absent and a present list" : "a present and an absent list";
  }
  // Sizes are compared first so that the element loop can index both lists up to the same bound.
  if (first->size() != second->size()) {
    return "lists of " + std::to_string(first->size()) + " and " + std::to_string(second->size()) +
           " elements";
  }
  for (std::size_t i = 0; i < first->size(); ++i) {
    if (auto difference =
            RecordDifference((*first)[i].get(), (*second)[i].get(), mapping.ElementMapping())) {
      return "[" + std::to_string(i) + "] " + *difference;
    }
  }
  return std::nullopt;
}

// Only the error kind and message are shown for errors, and the record's text otherwise.
std::string Show(const Outcome& outcome) {
  if (outcome.error)
    return std::string(ErrorKindName(*outcome.error)) + " (" + outcome.message + ")";
  const Record* record = RecordOf(outcome.value);
  return record == nullptr ? "no record" : record->ToText();
}

}  // namespace

const Record* RecordOf(const MappedValue& value) {
  const auto* held = std::get_if<std::shared_ptr<Record>>(&value);
  // Finding aborts, so held is non-null on the next line; the record it points to may still be
  // null.
  if (held == nullptr) Finding("a record was expected, not a " + MappedValueKind(value));
  return held->get();
}

const char* DocumentName(Document document) {
  // Any value other than kManifest is named "catalog".
  return document == Document::kManifest ? "manifest" : "catalog";
}

const TypeMapping& RootMapping(Document document) {
  if (document == Document::kManifest) {
    return ManifestSerializer::DefaultInstance().ZemraManifestMapping();
  }
  return FileListSerializer::DefaultInstance().FileCatalogMapping();
}

Outcome ReadText(Document document, std::string_view text) {
  return Capture([&] {
    MappedValue value = ReadJson(text, RootMapping(document));
    // If ReadJson gave anything other than a record, std::get would throw std::bad_variant_access,
    // which Capture lets pass.
    return std::get<std::shared_ptr<Record>>(std::move(value));
  });
}

void Finding(const std::string& what) {
  std::fprintf(stderr, "\n*** FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void CheckErrorKind(Document document, const Outcome& outcome,
                    std::initializer_list<errors::ErrorKind> allowed) {
  // A successful read must still hold a record alternative; RecordOf aborts otherwise.
  if (!outcome.error) {
    RecordOf(outcome.value);
    return;
  }
  if (std::find(allowed.begin(), allowed.end(), *outcome.error) == allowed.end()) {
    Finding(std::string("reading the ") + DocumentName(document) +
            " raised an error of an unexpected kind: " + Show(outcome));
  }
}

std::optional<std::string> FirstDifference(const MappedValue& a, const MappedValue& b,
                                           const TypeMapping& mapping) {
  // Every kind other than value and list is compared as a record.
  switch (mapping.kind()) {
    case MappingKind::kValue: return ScalarDifference(a, b);
    case MappingKind::kList: return ListDifference(a, b, mapping);
    default: return RecordDifference(RecordOf(a), RecordOf(b), mapping);
  }
}

void CheckSameOutcome(Document document, const Outcome& expected, const Outcome& actual,
                      const std::string& what, const std::string& context) {
  const auto fail = [&](const std::string& detail) {
    Finding(std::string(DocumentName(document)) + ", " + what + ": " + detail +
            "\n  expected: " + Show(expected) + "\n  actual:   " + Show(actual) + context);
  };
  // Errors are compared by kind alone; messages may differ.
  if (expected.error || actual.error) {
    if (expected.error != actual.error) fail("different outcomes");
    return;
  }
  if (auto difference = FirstDifference(expected.value, actual.value, RootMapping(document))) {
    fail(*difference);
  }
}

std::string WriteDocument(Document document, const MappedValue& record) {
  JsonWriter writer;
  RootMapping(document).Write(writer, record);
  return writer.text();
}

bool IsJsonNull(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  // For "  null\n" the trimmed text is "null", giving true. An empty or all-whitespace text has no
  // first character and gives false.
  return first != std::string_view::npos && text.substr(first, last - first + 1) == "null";
}

void CheckWrittenText(Document document, const std::string& written) {
  // Any byte of 0x80 or above is reported with its offset and the whole text.
  const auto wide = std::find_if(written.begin(), written.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (wide != written.end()) {
    Finding(std::string("the written ") + DocumentName(document) +
            " holds a byte beyond ASCII at " + std::to_string(wide - written.begin()) + ": " +
            written);
  }
}

void CheckReadBack(Document document, const Outcome& accepted, const std::string& written,
                   const Outcome& again) {
  // Reading back must succeed with a present record; an error or a JSON null is a finding.
  if (again.error || RecordOf(again.value) == nullptr) {
    Finding(std::string("the written ") + DocumentName(document) +
            " does not read back: " + Show(again) + "\n  written: " + written);
  }
  CheckSameOutcome(document, accepted, again, "written and read back", "\n  written:  " + written);
  // Writing the read-back record must give the first text byte for byte, so the writer is stable
  // on its own output.
  const std::string rewritten = WriteDocument(document, again.value);
  if (rewritten != written) {
    Finding(std::string("the ") + DocumentName(document) +
            " read back is written differently\n  first:  " + written + "\n  second: " + rewritten);
  }
}

}  // namespace Pellmor::TessaryCommon::fuzzing
