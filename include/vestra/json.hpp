#pragma once
// The JSON document of a verification, one line of JSON as
// docs/report.schema.json describes it: the document vestra-report --json
// writes for the same files, without its provenance and groups of identical
// findings. Keep the passing checks (VerifyOptions::keep_passing) for its
// margins.

#include <string>
#include <string_view>

#include <vestra/report.hpp>

namespace vestra {

// solution and catalogue: the names the document gives the files; text, when
// given, the solution's bytes verified (the hints about its lines read them).
std::string json_document(const Report& report, const std::string& solution, const std::string& catalogue,
                          std::string_view text = {});

}  // namespace vestra
