/*
 * Turns a solution's text into an Outcome the service can store. load() reads the catalogue once,
 * and each verify() call examines a text against that copy. Library types stay behind Loaded, so
 * callers see plain fields and rendered strings.
 */
#include "serve/verifier.hpp"

#include "report/document.hpp"
#include "emit/html_report.hpp"
#include "report/json_report.hpp"
#include "trajectory/lane_block.hpp"
#include "trajectory/lanes.hpp"
#include "trajectory/paths.hpp"
#include "vestra/version.hpp"

#ifndef VESTRA_SERVE_REVISION
// Used when the build doesn't define the revision.
#define VESTRA_SERVE_REVISION "unknown"
#endif

namespace vestra::serve {

struct Verifier::Loaded {
  report::LoadedCatalogue catalogue;
};

Verifier::Verifier(std::unique_ptr<Loaded> loaded) : loaded_(std::move(loaded)) {}
// Defined here because destroying the unique_ptr needs Loaded complete, and the header only
// declares it.
Verifier::~Verifier() = default;

std::unique_ptr<Verifier> Verifier::load(const std::string& catalogue_path, std::string& error) {
  auto loaded = std::make_unique<Loaded>();
  loaded->catalogue = report::load_catalogue(catalogue_path);
  if (!loaded->catalogue.loaded) {
    error = "the catalogue " + catalogue_path + " cannot be read as an asteroid catalogue";
    return nullptr;
  }
  // The documents name the catalogue as the verifier does, not by the store's path.
  loaded->catalogue.path = report::kDefaultCatalogue;
  // make_unique can't reach the private constructor.
  return std::unique_ptr<Verifier>(new Verifier(std::move(loaded)));
}

Outcome Verifier::verify(std::string_view text, const std::string& name, int threads) const {
  // Every field and both renderings come from this one Document, so they describe the same run.
  const report::Document d = report::examine_text(loaded_->catalogue, text, name, Mode::kAll, threads);
  Outcome o;
  o.valid = d.verdict.valid;
  o.code = d.verdict.code;
  o.line = d.verdict.line;
  o.message = d.verdict.message;
  o.exit_status = d.verdict.exit_status;
  o.mass_kg = d.report.score.mass_kg;
  o.ships = d.report.score.ships;
  o.asteroids = d.report.score.asteroids;
  o.json = report::json_document(d);
  o.html = report::html_report(d, trajectory::arc_paths(d.report.ships));
  return o;
}

std::string Verifier::version() { return kVersion; }
std::string Verifier::revision() { return VESTRA_SERVE_REVISION; }

std::string Verifier::kernel() {
  const trajectory::lanes::LaneKernel* avx = trajectory::lanes::avx_kernel();
  // Compares addresses, so "avx" means that kernel is the one selected, not merely available; a
  // null avx gives "portable".
  return avx != nullptr && &trajectory::verification_kernel() == avx ? "avx" : "portable";
}

}  // namespace vestra::serve
