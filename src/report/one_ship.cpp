#include "report/one_ship.hpp"

#include <algorithm>
#include <cstdint>

#include "core/file_lines.hpp"
#include "input/number_parse.hpp"
#include "hints/hints.hpp"
#include "parallel/worker_pool.hpp"
#include "report/locate.hpp"
#include "report/message_text.hpp"

namespace vestra::report {

namespace {

// Offsets of the start of every line; a final line break starts one more, empty line.
std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1)) {
    starts.push_back(p + 1);
  }
  return starts;
}

// The line with its ship ID, as the reader reads it, moved down by shift. The
// reader takes the line's first field (up to a blank, a tab or a NUL) and reads
// it as atoi does: an optional sign and the digits that follow, the rest of the
// field ignored ("2.0" is ship 2). Those are the characters rewritten; the rest
// of the line, and of the field, stays as it is. A field without such digits
// reads 0 whatever shift is, and stays.
void append_renumbered(std::string& out, std::string_view line, int shift) {
  std::size_t a = 0;
  while (a < line.size() && input::is_c_space(line[a])) ++a;
  std::size_t b = a;
  if (b < line.size() && (line[b] == '-' || line[b] == '+')) ++b;
  const std::size_t digits = b;
  while (b < line.size() && line[b] >= '0' && line[b] <= '9') ++b;
  if (b == digits || shift == 0) {
    out.append(line);
    return;
  }
  // parse_int saturates at the 32-bit limits as the reader does; the ID moved
  // down from there stays as far from the ship's own as it was.
  const std::int64_t n = input::parse_int(line.substr(a, b - a));
  out.append(line.substr(0, a));
  out.append(std::to_string(n - shift));
  out.append(line.substr(b));
}

// A line number of the ship's own text moved to the whole file's.
struct Shift {
  long long offset;

  template <class N>
  void operator()(N& n, LineCount count) const {
    if (count == LineCount::kIndex ? n >= 0 : n > 0) n = static_cast<N>(n + offset);
  }
};

}  // namespace

std::vector<ShipLines> ship_lines(std::string_view text, int threads) {
  input::ReaderLimits reading;
  reading.threads = threads;
  reading.pool = threads == 1 ? nullptr : parallel::process_pool();
  const Solution solution = solution_from_text(text, reading);
  const input::SolutionFile& file = file_of(solution);
  std::vector<long long> starts;
  starts.reserve(file.ship_starts.size());
  for (const int start : file.ship_starts) starts.push_back(file.file_line(start));
  const std::vector<std::size_t> bytes = line_starts(text);
  const long long count = static_cast<long long>(bytes.size());
  std::vector<ShipLines> out;
  out.reserve(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const long long end = k + 1 < starts.size() ? starts[k + 1] : count;
    const std::size_t first_byte = bytes[static_cast<std::size_t>(starts[k])];
    const std::size_t end_byte = end < count ? bytes[static_cast<std::size_t>(end)] - 1 : text.size();
    out.push_back(ShipLines{starts[k], end, first_byte, end_byte});
  }
  return out;
}

std::string one_ship_text(std::string_view text, const ShipLines& lines, int ship) {
  const std::string_view bytes = text.substr(lines.first_byte, lines.end_byte - lines.first_byte);
  std::string out;
  out.reserve(bytes.size());
  std::size_t begin = 0;
  for (long long k = lines.first; k < lines.end; ++k) {
    if (k > lines.first) out += '\n';
    const std::size_t nl = bytes.find('\n', begin);
    const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    append_renumbered(out, bytes.substr(begin, end - begin), ship - 1);
    begin = end + 1;
  }
  return out;
}

void renumber(Document& d, const ShipLines& lines, int ship, const LoadedCatalogue& catalogue,
              std::string_view whole_text) {
  const int offset = static_cast<int>(lines.first);
  const int shift = ship - 1;
  Report& r = d.report;
  const Shift moved{offset};
  for (std::vector<Finding>* list : {&r.findings, &r.checks}) {
    for (Finding& f : *list) {
      if (f.ship != 0) f.ship += shift;
      for_each_line(f, moved);
    }
  }
  for (ShipClass& s : r.ships) {
    s.id += shift;
    for_each_line(s, moved);
  }
  for (Skipped& s : r.skipped) {
    if (s.ship != 0) s.ship += shift;
    for_each_line(s, moved);
  }
  for (AsteroidMining& m : r.mining) {
    if (m.deploy_ship != 0) m.deploy_ship += shift;
    if (m.collect_ship != 0) m.collect_ship += shift;
    for_each_line(m, moved);
  }
  if (const Finding* f = r.first()) {
    d.verdict.line = printed_line(*f);
    d.verdict.message = message_text(*f);
  }
  HintInputs inputs;
  inputs.solution_text = whole_text;
  inputs.sample_catalogue = catalogue.sample;
  d.hints = find_hints(r, inputs);
}

Document examine_ship(const LoadedCatalogue& catalogue, std::string_view text, const ShipLines& lines, int ship,
                      const std::string& name, Mode mode, int threads) {
  const std::string alone = one_ship_text(text, lines, ship);
  Document d = examine_text(catalogue, alone, name, mode, threads);
  renumber(d, lines, ship, catalogue, text);
  return d;
}

}  // namespace vestra::report
