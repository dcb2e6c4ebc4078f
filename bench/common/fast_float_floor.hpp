#pragma once
// The floor of a verification: both files read once in 64 KiB blocks and every
// field converted once with fast_float (correctly rounded, the doubles strtod
// gives), nothing else. It is what no verifier can avoid, at the fastest
// correct speed: the converter itself finds where each number ends, so no byte
// is looked at twice; only the blanks between fields are skipped byte by byte.
//
// The integer fields (the first two of a solution line, the first of a
// catalogue record) are read as decimal digits; a field that fast_float does
// not take whole (none in the sample) goes through strtod. Only whole lines of
// a block are converted; the cut line is carried into the next block. The
// catalogue's header line is skipped, as the reader skips it.

#include <fast_float/fast_float.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace vestra::bench {

struct FloorSums {
  double sum = 0.0;          // of every value, so that no conversion is dropped
  std::int64_t numbers = 0;  // fields converted
};

class FastFloatFloor {
 public:
  static constexpr std::size_t kBlockBytes = 64u << 10;

  // leading_integers: the integer fields at the start of each line (record).
  FastFloatFloor(int leading_integers, bool skip_header)
      : leading_(leading_integers), skip_header_(skip_header) {}

  // False when the file cannot be opened.
  bool run(const char* path, FloorSums& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBlockBytes + kCarryBytes);
    std::size_t carry = 0;
    bool header = skip_header_;
    for (;;) {
      const std::size_t got = std::fread(buffer_.get() + carry, 1, kBlockBytes, f);
      const bool last = got == 0;
      char* const begin = buffer_.get();
      const char* p = begin;
      const char* e = begin + carry + got;
      if (header) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
        if (!nl && !last) {
          carry = 0;  // the header is longer than a block: drop what was read
          continue;
        }
        p = nl ? static_cast<const char*>(nl) + 1 : e;
        header = false;
      }
      // Whole lines only; the rest is carried over.
      const char* end = e;
      if (!last) {
        const char* nl = static_cast<const char*>(memrchr(p, '\n', static_cast<std::size_t>(e - p)));
        end = nl ? nl + 1 : p;
      }
      convert_lines(p, end, out);
      if (last) break;
      carry = static_cast<std::size_t>(e - end);
      if (carry > kCarryBytes) carry = 0;  // a line longer than the carry is dropped
      std::memmove(begin, end, carry);
    }
    std::fclose(f);
    return true;
  }

 private:
  static constexpr std::size_t kCarryBytes = 1u << 16;

  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  void convert_lines(const char* p, const char* e, FloorSums& out) {
    int field = 0;
    for (;;) {
      while (p != e && is_blank(*p)) ++p;
      if (p == e) return;
      if (*p == '\n') {
        field = 0;
        ++p;
        continue;
      }
      if (field < leading_) {
        p = integer(p, e, out);
      } else {
        double v = 0.0;
        const auto r = fast_float::from_chars(p, e, v);
        if (r.ec != std::errc() || (r.ptr != e && !is_blank(*r.ptr) && *r.ptr != '\n')) {
          p = by_strtod(p, e, v);
        } else {
          p = r.ptr;
        }
        out.sum += v;
      }
      ++out.numbers;
      ++field;
    }
  }

  static const char* integer(const char* p, const char* e, FloorSums& out) {
    const bool negative = *p == '-';
    if (negative) ++p;
    std::int64_t v = 0;
    while (p != e && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    while (p != e && !is_blank(*p) && *p != '\n') ++p;
    out.sum += static_cast<double>(negative ? -v : v);
    return p;
  }

  static const char* by_strtod(const char* p, const char* e, double& v) {
    const char* q = p;
    while (q != e && !is_blank(*q) && *q != '\n') ++q;
    const std::string copy(p, q);
    v = std::strtod(copy.c_str(), nullptr);
    return q;
  }

  int leading_;
  bool skip_header_;
  std::unique_ptr<char[]> buffer_;
};

// The floor of one verification: the catalogue, then the solution file.
inline bool fast_float_floor(const char* catalogue, const char* solution, FloorSums& out) {
  return FastFloatFloor(1, true).run(catalogue, out) && FastFloatFloor(2, false).run(solution, out);
}

}  // namespace vestra::bench
