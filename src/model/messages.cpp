#include "model/messages.hpp"

#include "numeric/report.hpp"

namespace vestra::msg {

std::string at(const Message& m, long long number) {
  std::string s(m.head);
  s += std::to_string(number);
  s += m.tail;
  return s;
}

std::string between(const Message& m, long long a, long long b) {
  std::string s(m.head);
  s += std::to_string(a);
  s += Between;
  s += std::to_string(b);
  s += m.tail;
  return s;
}

std::string at_g6(const Message& m, double number) {
  std::string s(m.head);
  s += text::g6(number);
  s += m.tail;
  return s;
}

}  // namespace vestra::msg
