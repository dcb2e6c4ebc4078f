#pragma once
// vestra-report's output formats behind one interface. The run hands every
// emitter the documents in the order of the command line as they are made:
// render() makes one document's output on whichever thread made the document
// (several at once), then begin(), next() and end() are called in order on one
// thread, so a format that wraps the run (SARIF, JUnit) streams as well as one
// that writes a document per line. Emitters never write: the caller puts the
// text where the format's target says.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/document.hpp"
#include "report/provenance.hpp"
#include "emit/state_dump.hpp"
#include "trajectory/paths.hpp"

namespace vestra::emit {

// Where a format's output goes.
enum class Target { kStdout, kFile, kFolder };

// One document of the run.
struct Item {
  const report::Document& document;
  const report::Provenance& provenance;
  std::span<const trajectory::ArcPath> paths;  // empty unless the emitter needs_paths()
  std::size_t count = 1;                       // documents in the run
  bool verbose = false;                        // every finding, runs of identical ones not condensed
  bool publish = false;                        // files named by their names alone (the page and the plot)
  std::string* buffer = nullptr;               // when given, an emitter may write its text there and move it
                                               // out: a batch hands each worker's buffers back for the next
};

// The output of one document: text, or files of a folder.
struct Piece {
  std::string text;
  std::vector<report::DumpFile> files;
};

class Emitter {
 public:
  virtual ~Emitter() = default;
  // True when render() reads the re-integrated paths.
  virtual bool needs_paths() const { return false; }
  // One document's output; const and safe to call from several threads.
  virtual Piece render(const Item& item) const = 0;
  // What goes before the first document.
  virtual std::string begin() { return {}; }
  // The text of the next document, in order (a joining format adds its
  // separator here).
  virtual std::string next(std::string text) { return text; }
  // What goes after the last document.
  virtual std::string end() { return {}; }
};

// One row of the registry.
struct Format {
  std::string_view name;
  std::string_view description;
  Target target;
  std::unique_ptr<Emitter> (*make)();
};

// Every format, in the order --help lists them.
std::span<const Format> formats();

// The format called name; nullptr when there is none.
const Format* find_format(std::string_view name);

}  // namespace vestra::emit
