// A C++ user of the installed package: consumer CATALOGUE SOLUTION JSON.
// Loads both files, prints the verdict as vestra-verify prints it (or the
// message of a file that cannot be loaded), verifies in every-violation mode
// alone and on a pool (the same findings), and writes the JSON document of
// that verification to JSON. "consumer --addresses" links every function the
// installed headers declare.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <vestra/vestra.hpp>

void take_addresses();
void header_example();

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--addresses") == 0) {
    take_addresses();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--example") == 0) {
    header_example();
    return 0;
  }
  if (argc != 4) return 2;
  vestra::Catalogue catalogue;
  vestra::Solution solution;
  try {
    catalogue = vestra::Catalogue::load(argv[1]);
    solution = vestra::Solution::load(argv[2]);
  } catch (const vestra::load_error& e) {
    std::puts(vestra::message_text(e.reason()).c_str());
    std::fprintf(stderr, "%s\n", e.what());
    return e.reason().status() == 0 ? 4 : 3;
  }

  const vestra::Report first = vestra::verify(catalogue, solution);
  if (const vestra::Finding* f = first.first()) {
    std::puts(vestra::message_text(*f).c_str());
  } else {
    for (const std::string& line :
         vestra::summary_lines(first.score.ships, first.score.asteroids, first.score.mass_kg)) {
      std::puts(line.c_str());
    }
  }

  vestra::VerifyOptions options;
  options.mode = vestra::Mode::kAll;
  options.keep_passing = true;
  const vestra::Report alone = vestra::verify(catalogue, solution, options);
  vestra::ThreadPool pool(4);
  options.pool = &pool;
  const vestra::Report pooled = vestra::verify(catalogue, vestra::Solution::from_text("", &pool), options);
  const vestra::Report on_pool = vestra::verify(catalogue, solution, options);
  if (on_pool.findings.size() != alone.findings.size() || on_pool.checks.size() != alone.checks.size() ||
      pooled.first() == nullptr || pooled.first()->code() != "ErrorA02") {
    std::puts("the pool changed the findings");
    return 5;
  }
  std::ofstream(argv[3]) << vestra::json_document(alone, argv[2], argv[1]) << '\n';
  std::printf("vestra %s: %zu findings, %zu checks, %d threads\n", VESTRA_VERSION, alone.findings.size(),
              alone.checks.size(), pool.size());
  return alone.valid ? 0 : 1;
}
