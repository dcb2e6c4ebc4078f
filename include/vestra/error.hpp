#pragma once
// How the library says that something could not be done: by an exception
// derived from vestra::error. Loading a catalogue or a solution that cannot
// be read throws a load_error, which carries the verifier's finding for it
// (ErrorA00 for the catalogue, ErrorA01 for a solution file). A rule of the
// problem that a solution breaks is no error: it is a finding of the report.

#include <stdexcept>
#include <string>

#include <vestra/finding.hpp>

namespace vestra {

class error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that could not be loaded: what() names the file and the finding's
// code (message_text(reason()) is the verifier's message for it).
class load_error : public error {
 public:
  load_error(const std::string& path, const Finding& reason);
  const Finding& reason() const noexcept { return reason_; }

 private:
  Finding reason_;
};

}  // namespace vestra
