/*
 * Turns a path, an open file or a text into a Solution, which shares one read-only SolutionData:
 * the parsed lines and the findings of reading them. Text and opened files go through read_into();
 * a file that could not be opened gets its data from unread_data() instead. Solution::load()
 * throws in that case, while read_solution() returns a Solution that holds ErrorA01.
 */
#include <string>

#include <vestra/error.hpp>

#include "core/verify.hpp"

namespace vestra {

namespace {

// Every line is checked, whatever the mode of the verifications to come:
// the first finding is the verifier's, the others are there for a report.
std::shared_ptr<const detail::SolutionData> read_into(input::ByteSource source, const input::ReaderLimits& limits) {
  auto data = std::make_shared<detail::SolutionData>();
  data->opened = true;
  Recorder recorder(Mode::kAll);
  input::read_lines(source, limits, data->file, recorder);
  data->reading_left_out = recorder.findings_left_out();
  data->reading = recorder.take_findings();
  return data;
}

std::shared_ptr<const detail::SolutionData> unread_data(input::InputFailure why) {
  auto data = std::make_shared<detail::SolutionData>();
  // kNone would make failure_of() say that the file was read, so an unread solution is given
  // kCannotOpen instead.
  data->failure = why == input::InputFailure::kNone ? input::InputFailure::kCannotOpen : why;
  Finding error;
  error.id = msg::Id::ErrorA01;
  data->reading.push_back(error);
  return data;
}

// Built once, on first use, and shared by every default-constructed Solution, so data_ points to
// something there too and of() can dereference it.
const std::shared_ptr<const detail::SolutionData>& never_read() {
  static const std::shared_ptr<const detail::SolutionData> data = unread_data(input::InputFailure::kCannotOpen);
  return data;
}

input::ReaderLimits limits_with(ThreadPool* pool) {
  input::ReaderLimits limits;
  limits.pool = pool == nullptr ? nullptr : pool->workers();
  // Tests limits.pool and not pool: a ThreadPool whose workers() is null also reads on one thread.
  limits.threads = limits.pool == nullptr ? 1 : 0;
  return limits;
}

}  // namespace

const detail::SolutionData& detail::SolutionData::of(const Solution& solution) { return *solution.data_; }

Solution::Solution() : data_(never_read()) {}

Solution::Solution(std::shared_ptr<const detail::SolutionData> data) : data_(std::move(data)) {}

bool Solution::opened() const { return data_->opened; }
const std::vector<Finding>& Solution::reading() const { return data_->reading; }
std::size_t Solution::reading_left_out() const { return data_->reading_left_out; }

Solution Solution::load(const std::string& path, ThreadPool* pool) {
  input::InputFile file = input::InputFile::open(path);
  // The unread data is made just for its ErrorA01 finding; the temporary lives until load_error()
  // has returned, so the reference from front() holds.
  if (!file.is_open()) throw load_error(path, unread_data(file.failure())->reading.front());
  return read_solution(file, limits_with(pool));
}

Solution Solution::from_text(std::string_view text, ThreadPool* pool) {
  return solution_from_text(text, limits_with(pool));
}

Solution read_solution(const std::string& path, const input::ReaderLimits& limits) {
  input::InputFile file = input::InputFile::open(path);
  return read_solution(file, limits);
}

Solution read_solution(input::InputFile& file, const input::ReaderLimits& limits) {
  if (!file.is_open()) return unread_solution(file.failure());
  return detail::SolutionData::make(read_into(input::ByteSource(file.stream()), limits));
}

Solution solution_from_text(std::string_view text, const input::ReaderLimits& limits) {
  return detail::SolutionData::make(read_into(input::ByteSource(text), limits));
}

Solution unread_solution(input::InputFailure why) { return detail::SolutionData::make(unread_data(why)); }

}  // namespace vestra
