#include <cstdio>

#include "core/verify.hpp"

namespace vestra {

namespace {

void read_into(input::ByteSource source, const input::ReaderLimits& limits, input::SolutionFile& file,
               std::vector<Finding>& reading, std::size_t& left_out) {
  // Every line is checked, whatever the mode of the verifications to come:
  // the first finding is the verifier's, the others are there for a report.
  Recorder recorder(Mode::kAll);
  input::read_lines(source, limits, file, recorder);
  left_out = recorder.findings_left_out();
  reading = recorder.take_findings();
}

}  // namespace

Solution Solution::load(const std::string& path, const input::ReaderLimits& limits) {
  input::InputFile file = input::InputFile::open(path);
  return read(file, limits);
}

Solution Solution::read(input::InputFile& file, const input::ReaderLimits& limits) {
  if (!file.is_open()) return unread(file.failure());
  Solution s;
  s.opened_ = true;
  read_into(input::ByteSource(file.stream()), limits, s.file_, s.reading_, s.reading_left_out_);
  return s;
}

Solution Solution::unread(input::InputFailure why) {
  Solution s;
  s.failure_ = why == input::InputFailure::kNone ? input::InputFailure::kCannotOpen : why;
  Finding error;
  error.id = msg::Id::ErrorA01;
  s.reading_.push_back(error);
  return s;
}

Solution Solution::from_text(std::string_view text, const input::ReaderLimits& limits) {
  Solution s;
  s.opened_ = true;
  read_into(input::ByteSource(text), limits, s.file_, s.reading_, s.reading_left_out_);
  return s;
}

}  // namespace vestra
