// vestra-body-states [CATALOGUE]: the states the checks compare event lines
// with, for the Python tests to compare vestra.state and Catalogue.state with.
//
// Reads lines "ID MJD" from standard input (MJD as a decimal that reads back
// as the double meant) and writes, for each, the six components of
// checks::body_state as hexadecimal floats. Without a catalogue the table is
// empty, as the checks have it for the planets.

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "astro/asteroid_table.hpp"
#include "checks/state_errors.hpp"
#include "report/document.hpp"

int main(int argc, char** argv) {
  vestra::report::LoadedCatalogue loaded;
  std::span<const AsteroidRow> table;
  if (argc > 1) {
    loaded = vestra::report::load_catalogue(argv[1]);
    if (!loaded.loaded) {
      std::fprintf(stderr, "vestra-body-states: %s is not a catalogue\n", argv[1]);
      return 2;
    }
    table = loaded.catalogue.rows();
  }
  int id = 0;
  char mjd_text[128];
  while (std::scanf("%d %127s", &id, mjd_text) == 2) {
    const double mjd = std::strtod(mjd_text, nullptr);
    double rv[6];
    vestra::checks::body_state(table, id, mjd, rv);
    std::printf("%a %a %a %a %a %a\n", rv[0], rv[1], rv[2], rv[3], rv[4], rv[5]);
  }
  return 0;
}
