/*
 * Wraps a finished report in a catalogue record that carries just the path and loaded = true,
 * since no table is read here.
 */
#include <vestra/json.hpp>

#include "report/document.hpp"
#include "report/json_report.hpp"

namespace vestra {

std::string json_document(const Report& report, const std::string& solution, const std::string& catalogue,
                          std::string_view text) {
  report::LoadedCatalogue loaded;
  loaded.path = catalogue;
  loaded.loaded = true;
  return report::json_document(report::document_of(loaded, solution, report, text));
}

}  // namespace vestra
