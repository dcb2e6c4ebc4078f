/*
 * Turns a command line into a catalogue and a matching solution file. parse_options fills and
 * checks an Options; run then refuses to replace existing files, builds the scenario, writes both
 * files and prints a summary. The two outputs travel differently: the solution lines come back in
 * the Sample, while the catalogue stays in the global t_eles_asteroids, so build must run before
 * write_catalogue, with nothing changing the table between them. Generation and writing problems
 * arrive as GenerationError, which run turns into a message and an exit status.
 */
#include "sample.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>

#include "legacy/asteroid_table.hpp"
#include "report/sample_catalogue.hpp"

namespace vestra::sample {

namespace {

// Accepts text only when strtoll consumes all of it, so "12x" fails at the 'x'. Overflow shows
// through errno, which has to be cleared first because strtoll never resets it. value changes only
// on success.
bool parse_int(const std::string& text, long long lo, long long hi, long long& value) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
  value = v;
  return true;
}

bool parse_seed(const std::string& text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  // strtoull accepts a minus sign and wraps the result, reading "-1" as the largest 64-bit number
  // without an error, so a leading minus is turned away first.
  if (text.empty() || text[0] == '-') return false;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0) return false;
  value = v;
  return true;
}

bool parse_share(const std::string& text, double& value) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The range test is written as a negation so that "nan", which strtod reads and which fails
  // every comparison, is refused. Overflow and underflow land outside the range too, so errno is
  // not needed.
  if (text.empty() || *end != '\0' || !(v >= 0.05 && v <= 0.95)) return false;
  value = v;
  return true;
}

}  // namespace

// The ranges quoted in this text are plain literals, repeated in the checks and messages of
// parse_options; a change to one has to be made in both.
std::string usage() {
  return "Usage: vestra-sample --scenario NAME --out DIR [--seed N] [--ships N] [--years Y] [--thrust-share S]\n"
         "                     [--force]\n"
         "\n"
         "Writes DIR/VESTRA_Asteroids_Data.txt (a synthetic catalogue of 60000 asteroids) and DIR/Result.txt\n"
         "(a solution that vestra-verify accepts), deterministically from the seed. Files already in DIR\n"
         "are left alone unless --force is given.\n"
         "\n"
         "Scenarios:\n"
         "  minimal  one ship that launches and stops\n"
         "  mining   one ship: burns and coasts, a miner left on an asteroid, its resources\n"
         "           collected a year later and unloaded at Earth, a Venus flyby\n"
         "  large    a fleet mostly under thrust for years, with many collections and unloadings\n"
         "\n"
         "Options (--opt VALUE or --opt=VALUE):\n"
         "  --seed N          seed of the random choices (default 1)\n"
         "  --ships N         large: number of ships, 1 to 100 (default 36)\n"
         "  --years Y         large: years of flight of each ship, 2 to 14 (default 14)\n"
         "  --thrust-share S  large: share of the days under thrust, 0.05 to 0.95 (default 0.85)\n"
         "  --force           overwrite the files of an earlier sample in DIR\n"
         "  --version         the version\n"
         "  --help            this text\n";
}

// Writes each value into options as it is read, so a later repeat of an option wins, and after a
// false return options may be partly filled. Checks that involve several options wait until all
// arguments are read, which lets them come in any order.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
  bool large_option = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    // --opt=value is --opt value.
    const std::string& arg = args[k];
    // Only the first '=' splits, so a value may contain more of them: "--out=a=b" gives the folder
    // "a=b". Without one, eq is npos and substr keeps the whole argument.
    const std::size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string a = arg.substr(0, eq);
    const bool takes_value = a == "--scenario" || a == "--out" || a == "--seed" || a == "--ships" ||
                             a == "--years" || a == "--thrust-share";
    const bool flag = a == "--help" || a == "-h" || a == "--version" || a == "--force";
    if (!takes_value && !flag) {
      error = "unknown option '" + arg + "'";
      return false;
    }
    if (flag) {
      if (eq != std::string::npos) {
        error = "option " + a + " takes no value";
        return false;
      }
      if (a == "--force") {
        options.force = true;
        continue;
      }
      (a == "--version" ? options.version : options.help) = true;
      // Help and version end the parsing at once, so they work without --scenario or --out, and
      // later arguments are not looked at.
      return true;
    }
    if (eq == std::string::npos && k + 1 >= args.size()) {
      error = "option " + a + " needs a value";
      return false;
    }
    // The separate form takes the next argument whatever it looks like, and advancing k keeps the
    // loop from reading it again as an option.
    const std::string v = eq == std::string::npos ? args[++k] : arg.substr(eq + 1);
    long long n = 0;
    if (a == "--scenario") {
      options.scenario = v;
    } else if (a == "--out") {
      options.out = v;
    } else if (a == "--seed") {
      if (!parse_seed(v, options.seed)) {
        error = "--seed needs a non-negative integer, not '" + v + "'";
        return false;
      }
    } else if (a == "--ships") {
      if (!parse_int(v, 1, 100, n)) {
        error = "--ships needs an integer from 1 to 100, not '" + v + "'";
        return false;
      }
      options.large.ships = static_cast<int>(n);
      large_option = true;
    } else if (a == "--years") {
      if (!parse_int(v, 2, 14, n)) {
        error = "--years needs an integer from 2 to 14, not '" + v + "'";
        return false;
      }
      options.large.years = static_cast<int>(n);
      large_option = true;
    } else {
      // This branch handles --thrust-share as the one value option left; a new name in takes_value
      // needs its own branch above, or its value would be read as a share.
      if (!parse_share(v, options.large.thrust_share)) {
        error = "--thrust-share needs a number from 0.05 to 0.95, not '" + v + "'";
        return false;
      }
      large_option = true;
    }
  }
  if (options.scenario.empty()) {
    error = "--scenario is missing";
    return false;
  }
  if (options.scenario != "minimal" && options.scenario != "mining" && options.scenario != "large") {
    error = "unknown scenario '" + options.scenario + "' (minimal, mining or large)";
    return false;
  }
  if (options.out.empty()) {
    error = "--out is missing";
    return false;
  }
  // The flag records that such an option was given, which the values cannot show: "--ships 36"
  // equals the default. The test sits after the loop because --scenario may follow these options.
  if (large_option && options.scenario != "large") {
    error = "--ships, --years and --thrust-share apply to the large scenario only";
    return false;
  }
  return true;
}

// Any other name builds the large scenario, so callers should pass a scenario that parse_options
// has accepted.
Sample build(const Options& options) {
  if (options.scenario == "minimal") return make_minimal(options.seed);
  if (options.scenario == "mining") return make_mining(options.seed);
  return make_large(options.seed, options.large);
}

void write_catalogue(const std::filesystem::path& file) {
  // Binary mode keeps the line ends the same on every platform, which the promise of identical
  // output for one seed relies on.
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) throw GenerationError{"cannot write " + file.string()};
  std::fputs(report::sample_catalogue::kHeader, f);
  std::fputc('\n', f);
  for (std::size_t k = 0; k < t_eles_asteroids.size(); ++k) {
    const AsteroidRow& r = t_eles_asteroids[k];
    // 17 significant digits let a reader recover each double exactly, so the fitted orbits still
    // pass through the ship's states. IDs start at 1: row k holds asteroid k + 1, as
    // place_asteroid stores them.
    std::fprintf(f, "%zu %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", k + 1, r[0], r[1], r[2], r[3], r[4], r[5],
                 r[6]);
  }
  // Buffered text may reach the disk only on closing, so a full disk can first show up here.
  if (std::fclose(f) != 0) throw GenerationError{"cannot write " + file.string()};
}

void write_solution(const std::filesystem::path& file, const std::vector<SolutionLine>& lines) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) throw GenerationError{"cannot write " + file.string()};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The line break goes before each line but the first, so this loop adds none after the last.
    if (k > 0) std::fputc('\n', f);
    std::fputs(format_line(lines[k]).c_str(), f);
  }
  if (std::fclose(f) != 0) throw GenerationError{"cannot write " + file.string()};
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  // An earlier sample, or the designer's own files, stay unless asked.
  for (const char* name : {kCatalogueName, kSolutionName}) {
    std::error_code ec;
    // Both names are checked before any work starts, so one existing file is enough to stop the
    // run with neither file touched.
    if (!options.force && std::filesystem::exists(options.out / name, ec)) {
      err << "vestra-sample: " << (options.out / name).string() << " exists (--force overwrites it)\n";
      return kStatusFailed;
    }
  }
  int status = kStatusOk;
  try {
    const auto start = std::chrono::steady_clock::now();
    // Building comes before the folder is created, so a scenario that cannot be generated leaves
    // the disk as it was.
    const Sample sample = build(options);
    std::error_code ec;
    // The error code is not examined: if the folder cannot be made, opening the catalogue in it
    // fails next and raises the GenerationError that is reported.
    std::filesystem::create_directories(options.out, ec);
    write_catalogue(options.out / kCatalogueName);
    write_solution(options.out / kSolutionName, sample.lines);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const SampleStats& s = sample.stats;
    char buf[512];
    // A minimal sample ends at its launch epoch, so its flight_days is 0 and the share is printed
    // as 0 instead of dividing 0 by 0. The time shown covers building and writing.
    std::snprintf(buf, sizeof buf,
                  "%s sample in %s: %d ships, %d lines (%d thrust lines), %d miners left, %d collections, "
                  "%d Earth returns (%d unloading resources), %d flybys of Venus, %.6g kg of resources, "
                  "%.0f%% of the flight days under thrust; %lld arc integrations in %.2f s\n",
                  options.scenario.c_str(), options.out.string().c_str(), s.ships, s.lines, s.thrust_lines,
                  s.deployments, s.collections, s.earth_events, s.unloadings, s.flybys, s.resources,
                  s.flight_days > 0.0 ? 100.0 * s.thrust_days / s.flight_days : 0.0, s.integrations, seconds);
    out << buf;
  } catch (const GenerationError& e) {
    err << "vestra-sample: " << e.what << "\n";
    // A failure while writing the solution leaves the finished catalogue in place, so the next run
    // into that folder needs --force.
    status = kStatusFailed;
  }
  return status;
}

}  // namespace vestra::sample
