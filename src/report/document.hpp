#pragma once
// One solution examined: the verification, the verifier's verdict on it, the
// hints, and the status vestra-report ends with for it. The text and JSON
// writers read a Document; several may be made at once on different threads
// from one loaded catalogue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/verify.hpp"
#include "hints/hints.hpp"

namespace vestra::report {

// vestra-report's exit statuses.
inline constexpr int kStatusValid = 0;
inline constexpr int kStatusInvalid = 1;     // a rule of the problem is broken
inline constexpr int kStatusUsage = 2;       // the command line is wrong
inline constexpr int kStatusUnreadable = 3;  // the catalogue or a solution file cannot be read

// The file names the verifier reads in its working folder.
inline constexpr char kDefaultCatalogue[] = "VESTRA_Asteroids_Data.txt";
inline constexpr char kDefaultSolution[] = "Result.txt";

// The most of a solution file read into memory, verified from there and handed
// to the hints; a larger regular file is verified as it is read.
inline constexpr std::size_t kMaxSolutionTextBytes = std::size_t{64} << 20;

// The catalogue of a run, loaded once.
struct LoadedCatalogue {
  std::string path;
  bool loaded = false;
  Finding error;          // ErrorA00 when it was not loaded
  Catalogue catalogue;
  bool sample = false;    // looks like the catalogue vestra-sample writes
};

LoadedCatalogue load_catalogue(const std::string& path);

// What vestra-verify says about the solution.
struct Verdict {
  bool valid = false;
  std::string code;                // "Error704"; empty when valid
  std::optional<long long> line;   // the line the message prints (see printed_line)
  std::string message;             // its standard output without the last line break
  int exit_status = 0;             // its exit status
};

struct Document {
  std::string solution;    // the solution file as given
  std::string catalogue;   // the catalogue file
  Mode mode = Mode::kAll;
  Report report;           // when the catalogue could not be read, its ErrorA00 alone
  Verdict verdict;
  std::vector<Hint> hints;
  int status = kStatusValid;  // vestra-report's status for this solution
  // Why the solution file was not read (its finding is then ErrorA01); kNone
  // when it was.
  input::InputFailure unread = input::InputFailure::kNone;
  // The bytes verified, when examine was asked to keep them (so that they can
  // be digested without reading the file again); empty otherwise.
  std::string text;
  bool text_whole = false;      // text holds every byte of the file verified
  std::uint64_t file_bytes = 0; // the size of the file verified (0 when not read)
};

// Verifies the solution file at path against the catalogue. threads: 1
// verifies on the calling thread alone; 0 (or more than 1) may also use the
// process's worker pool to read the text and re-integrate (ReaderLimits::threads,
// VerifyOptions::threads): the document is the same. Only a regular file is
// read, and read once. folder, when not empty, is the folder the file was
// found in: a file that lies outside it once links are followed is not read.
// keep_text: the bytes verified stay in the document's text (a file too large
// to be held, see kMaxTextBytes in document.cpp, is verified as it is read and
// leaves text empty).
Document examine(const LoadedCatalogue& catalogue, const std::string& solution_path, Mode mode, int threads = 1,
                 const std::string& folder = {}, bool keep_text = false);

// The same for the text of a solution file, named name in the document.
Document examine_text(const LoadedCatalogue& catalogue, std::string_view text, const std::string& name, Mode mode,
                      int threads = 1);

// The document of a verification already made, of the solution named name.
Document document_of(const LoadedCatalogue& catalogue, const std::string& name, Report report,
                     std::string_view text = {});

// The status of a run over several solutions: 3 when any could not be read,
// else 1 when any is invalid, else 0.
int combined_status(const std::vector<int>& statuses);

}  // namespace vestra::report
