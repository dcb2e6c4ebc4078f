#pragma once
// Running vestra-report as a user does: its standard output, its standard
// error and its exit status; and its JSON Lines read back.


#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace vestra::testing::cli {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs program in dir with the arguments, stdin closed.
inline ProgramRun run_in(const std::string& program, const std::filesystem::path& dir, const std::vector<std::string>& args) {
  const RunResult r = run_program_in(program, dir, args);
  return ProgramRun{r.out, r.err, r.status};
}

// A folder of root holding the solution text as Result.txt and a link to the
// catalogue at catalogue.
inline std::filesystem::path solution_folder(const TempDir& root, const std::string& name, const std::string& solution,
                                             const std::filesystem::path& catalogue) {
  const std::filesystem::path dir = root / name;
  std::filesystem::create_directory(dir);
  std::filesystem::create_symlink(catalogue, dir / "VESTRA_Asteroids_Data.txt");
  write_file(dir / "Result.txt", solution);
  return dir;
}

inline ProgramRun report_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return run_in(VESTRA_REPORT_EXE, dir, args);
}

// The status of a run that was stopped because it did not end in time.
inline constexpr int kTimedOut = 128 + 9;

// report_in for a run that might not end: stopped after the given seconds
// (status kTimedOut), so that a test never waits for ever.
inline ProgramRun report_within(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                int seconds = 60) {
  std::vector<std::string> a = {"-s", "KILL", std::to_string(seconds), VESTRA_REPORT_EXE};
  a.insert(a.end(), args.begin(), args.end());
  return run_in("/usr/bin/timeout", dir, a);
}

// One JSON document per line.
inline std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> docs;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) throw std::runtime_error("a JSON line without its line break");
    docs.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  return docs;
}

// The documents of a run without what differs from one run to the next: the
// time it started and how long it took.
inline std::vector<nlohmann::json> timeless_documents(const std::string& text) {
  std::vector<nlohmann::json> docs = json_lines(text);
  for (nlohmann::json& d : docs) {
    if (!d.contains("provenance")) continue;
    d["provenance"].erase("started_at");
    d["provenance"].erase("elapsed_s");
  }
  return docs;
}

// A text report without the time of its run: the signature's last part,
// "; started ...", goes.
inline std::string timeless_text(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.rfind("vestra-report ", 0) == 0) {
      if (const std::size_t at = line.rfind("; started "); at != std::string::npos) line.erase(at);
    }
    out += line;
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace vestra::testing::cli
