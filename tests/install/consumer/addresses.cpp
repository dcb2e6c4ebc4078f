// The address of every function the installed headers declare without its
// body (check_headers.py fails when one is missing here): the consumer links
// only when each is defined in the installed libraries. Constructors and
// destructors are linked by main.cpp, which makes each class.
#include <cstring>

#include <vestra/vestra.hpp>

namespace {

volatile unsigned char sink = 0;

// Keeps the address's bytes, so that it is not optimised away.
template <class F>
void take(F f) {
  unsigned char bytes[sizeof f];
  std::memcpy(bytes, &f, sizeof f);
  for (const unsigned char b : bytes) sink = static_cast<unsigned char>(sink ^ b);
}

}  // namespace

void take_addresses() {
  take(&vestra::Catalogue::load);
  take(&vestra::Catalogue::from_text);
  take(&vestra::Catalogue::from_rows);
  take(&vestra::Solution::load);
  take(&vestra::Solution::from_text);
  take(&vestra::Solution::opened);
  take(&vestra::Solution::reading);
  take(&vestra::Solution::reading_left_out);
  take(&vestra::ThreadPool::size);
  take(&vestra::ThreadPool::declined);
  take(&vestra::ThreadPool::workers);
  take(&vestra::verify);
  take(&vestra::json_document);
  take(&vestra::report::message_text);
  take(&vestra::report::summary_lines);
  take(&vestra::unit_symbol);
  take(&vestra::Skipped::write);
  take(&vestra::ThrustLines::push_back);
  take(static_cast<bool (*)(const vestra::ThrustLines&, const vestra::ThrustLines&)>(&vestra::operator==));
  take(&vestra::msg::rows_begin);
  take(&vestra::msg::at);
  take(&vestra::msg::between);
}
