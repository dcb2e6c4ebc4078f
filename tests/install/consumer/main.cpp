// Verifies the solution file against the catalogue in every-violation mode and
// prints the verdict as vestra-verify would, then the number of findings and
// checks: consumer CATALOGUE SOLUTION.
#include <cstdio>

#include <vestra/vestra.hpp>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  vestra::Catalogue catalogue;
  vestra::Finding error;
  if (!vestra::Catalogue::load(argv[1], catalogue, error)) {
    std::puts(vestra::report::message_text(error).c_str());
    return 3;
  }
  vestra::VerifyOptions options;
  options.mode = vestra::Mode::kAll;
  const vestra::Report report = vestra::verify(catalogue, vestra::Solution::load(argv[2]), options);
  if (const vestra::Finding* f = report.first()) {
    std::puts(vestra::report::message_text(*f).c_str());
  } else {
    for (const std::string& line :
         vestra::report::summary_lines(report.score.ships, report.score.asteroids, report.score.mass_kg)) {
      std::puts(line.c_str());
    }
  }
  std::printf("vestra %s: %zu findings, %zu checks\n", VESTRA_VERSION, report.findings.size(), report.checks.size());
  return report.valid ? 0 : 1;
}
