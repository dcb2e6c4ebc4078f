#pragma once
// Test support shared by every suite.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/records.hpp"

namespace vestra::testing {

// ---- captured messages and fatal ends (in-process) ----

// Thrown by the test exit handler instead of ending the process.
struct Exited {
  int status;
};

// While alive, every message line is collected and every fatal end throws Exited.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  // All lines, each followed by '\n' (what stdout would show).
  std::string text() const;
  void clear() { lines_.clear(); }

 private:
  friend void capture_sink(std::string_view);
  std::vector<std::string> lines_;
  Capture* previous_;
};

// Runs f under a Capture; returns the exit status if f ended the run.
struct Outcome {
  std::string out;                // captured lines, '\n'-terminated
  std::optional<int> exit_status;  // set when the run ended through legacy::fatal
  bool result = false;            // f's result when it returned
};
Outcome capture(const std::function<bool()>& f);

// ---- temporary folders and files ----

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, const std::string& content);
std::string read_file(const std::filesystem::path& file);

// ---- the catalogue ----

// One catalogue record as written: number, unused value, a [AU], e, i, Omega,
// omega, M0 [deg].
using CatalogueRecord = std::array<double, 8>;

// 60000 records, deterministic from the seed: main-belt-like orbits.
std::vector<CatalogueRecord> make_catalogue(std::uint64_t seed = 1);
// Writes the header line and the records with 17 significant digits, so that
// reading the file gives exactly the values in memory.
void write_catalogue(const std::filesystem::path& file, const std::vector<CatalogueRecord>& records);
// Fills t_eles_asteroids from the records, as the reader would.
void load_catalogue_table(const std::vector<CatalogueRecord>& records);
// The shared default catalogue (seed 1), built once.
const std::vector<CatalogueRecord>& default_catalogue();

// ---- states from the ephemeris ----

// The state of body at epoch as getrv_stats_asteroids gives it, with the mass.
StateStruct body_state(int body, double epoch, double mass);
// The same with dv added to the body's velocity, component by component.
StateStruct body_state(int body, double epoch, double mass, const std::array<double, 3>& dv);

// ---- solution lines ----

// "ship id epoch x y z vx vy vz mass" with 17 significant digits.
std::string event_line(int ship, int event_id, const StateStruct& s);
// "ship -1 epoch Tx Ty Tz" with 17 significant digits.
std::string thrust_line(int ship, double epoch, const std::array<double, 3>& thrust);
// Joins lines with '\n' and no line break after the last one.
std::string join_lines(const std::vector<std::string>& lines);

// ---- the real executable ----

struct RunResult {
  std::string out;  // everything written to stdout
  int status = -1;  // exit status (-1 if killed by a signal)
  std::string score;  // core_run_in: the score file a valid run writes
  std::string err;    // run_program_in: everything written to stderr
};

// What vestra-verify would print and return in dir, from the verification core
// in-process (first-failure mode, every check kept).
RunResult core_run_in(const std::filesystem::path& dir);

// Runs vestra-verify (or another program) in dir with the arguments, stdin closed.
// run_verifier_in also runs the verifier built with its literal paths from the
// same score file and expects the same output, status and score file.
RunResult run_verifier_in(const std::filesystem::path& dir, const std::vector<std::string>& args = {});
RunResult run_program_in(const std::string& program, const std::filesystem::path& dir,
                         const std::vector<std::string>& args = {});

// A folder holding the default catalogue as VESTRA_Asteroids_Data.txt and the
// given solution text as Result.txt.
class SolutionDir : public TempDir {
 public:
  explicit SolutionDir(const std::string& solution);
  RunResult run() const { return run_verifier_in(path()); }
  std::string score() const { return read_file(path() / "ScoreData.txt"); }
};

}  // namespace vestra::testing
