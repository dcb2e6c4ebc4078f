#pragma once
// The JSON document of a Document: one line of JSON, as docs/report.schema.json
// describes it. Several documents, one per line, make the JSON Lines of a run
// over several solutions.
//
// Numbers that are not finite are written as the strings "nan", "inf" and
// "-inf" (JSON has no such numbers); a quantity that does not exist is null.

#include <string>
#include <string_view>

#include "report/document.hpp"
#include "report/provenance.hpp"

namespace vestra::report {

// The schema's version: a field added raises the minor number, a field removed
// or renamed, or a meaning changed, the major number.
inline constexpr std::string_view kSchemaVersion = "1.3";

// The document, without a line break.
std::string json_document(const Document& document);

// The document of a run of vestra-report: with the "groups" of identical
// findings and its "provenance" (the last members); null leaves both out.
std::string json_document(const Document& document, const Provenance* provenance);

// The same appended to out, written as it is made (no tree of the document is
// built), so that a caller can reuse one buffer for many documents.
void append_json_document(std::string& out, const Document& document, const Provenance* provenance);

}  // namespace vestra::report
