#pragma once
// The service's one door into the verifier library: loading a catalogue and
// verifying the text of a solution file as vestra-report --all --json does.
// Nothing else in the service includes the library's headers.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vestra::serve {

// One verification's result, in the service's terms.
struct Outcome {
  bool valid = false;
  std::string code;               // the verifier's message code ("Error704"); empty when valid
  std::optional<long long> line;  // the line its message names
  std::string message;            // vestra-verify's output without the last line break
  int exit_status = 0;            // vestra-verify's exit status
  double mass_kg = 0.0;           // the score: the resource mass collected
  int ships = 0;                  // and the ships used
  int asteroids = 0;
  std::string json;               // vestra-report's JSON document (--all)
  std::string html;               // vestra-report's HTML page
};

class Verifier {
 public:
  // Loads the catalogue once; nullptr with a reason in error when it cannot be read.
  static std::unique_ptr<Verifier> load(const std::string& catalogue_path, std::string& error);
  ~Verifier();

  // Verifies the text of a solution file, named name in the documents, on the
  // calling thread (threads 1) or on the process's pool as well (0).
  Outcome verify(std::string_view text, const std::string& name, int threads = 1) const;

  // The program's version, its source revision and the re-integration kernel it runs.
  static std::string version();
  static std::string revision();
  static std::string kernel();

 private:
  struct Loaded;
  explicit Verifier(std::unique_ptr<Loaded> loaded);
  std::unique_ptr<Loaded> loaded_;
};

}  // namespace vestra::serve
