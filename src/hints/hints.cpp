#include "hints/hints.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "astro/constants.hpp"
#include "input/input_constants.hpp"
#include "input/number_parse.hpp"
#include "input/tokenizer.hpp"
#include "model/constants.hpp"
#include "report/locate.hpp"
#include "report/message_rows.hpp"
#include "report/message_text.hpp"
#include "report/sample_catalogue.hpp"

namespace vestra::report {

namespace {

using msg::Id;

// ---- the file's lines as the reader counts them ----

// The lines are found when first asked for: a report without findings asks
// for none, and its text (a whole file, for one ship verified alone) is not
// read.
class SourceLines {
 public:
  explicit SourceLines(std::string_view text) : text_(text) {}

  // The number of lines: a final line break is followed by one more, empty.
  long long count() const { return static_cast<long long>(starts().size()); }

  // Line n (1-based) without its line feed; empty outside the file.
  std::string_view line(long long n) const {
    if (n < 1 || n > count()) return {};
    const std::vector<std::size_t>& s = starts();
    const std::size_t b = s[static_cast<std::size_t>(n - 1)];
    const std::size_t e = n == count() ? text_.size() : s[static_cast<std::size_t>(n)] - 1;
    return text_.substr(b, e - b);
  }

 private:
  const std::vector<std::size_t>& starts() const {
    if (!found_) {
      found_ = true;
      if (!text_.empty()) {
        starts_.push_back(0);
        for (std::size_t p = text_.find('\n'); p != std::string_view::npos; p = text_.find('\n', p + 1)) {
          starts_.push_back(p + 1);
        }
      }
    }
    return starts_;
  }

  std::string_view text_;
  mutable std::vector<std::size_t> starts_;
  mutable bool found_ = false;
};

constexpr int kMaxFields = 16;

struct Fields {
  std::string_view f[kMaxFields];
  int n = 0;
};

// The fields of a line as the reader cuts them.
Fields fields_of(std::string_view line) {
  Fields out;
  out.n = input::tokenize_line(input::trim_view(line), out.f, kMaxFields);
  return out;
}

bool is_blank(std::string_view line) { return input::trim_view(line).empty(); }

// ---- written numbers ----

// A decimal number as written: its value, digits * 10^exponent, and the place
// of the last digit written ("2.50" ends at 10^-2 and is 25 * 10^-1).
struct WrittenDecimal {
  bool negative = false;
  std::string digits;   // without leading and trailing zeros: empty for zero
  long exponent = 0;    // of the last of the digits
  long last_place = 0;  // of the last digit written, zeros included
};

// The field as a whole decimal number (a sign, digits with a point, an
// exponent); nothing when it is anything else.
std::optional<WrittenDecimal> written_decimal(std::string_view s) {
  WrittenDecimal out;
  std::size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) out.negative = s[p++] == '-';
  std::string all;
  long fraction = 0;
  while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) all += s[p++];
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) all += s[p++], ++fraction;
  }
  if (all.empty()) return std::nullopt;
  long exponent = 0;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p == s.size()) return std::nullopt;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
      if (exponent < 10000) exponent = exponent * 10 + (s[p] - '0');
      ++p;
    }
    if (negative) exponent = -exponent;
  }
  if (p != s.size()) return std::nullopt;
  out.last_place = exponent - fraction;
  const std::size_t first = all.find_first_not_of('0');
  if (first != std::string::npos) {
    const std::size_t last = all.find_last_not_of('0');
    out.digits = all.substr(first, last + 1 - first);
    out.exponent = out.last_place + static_cast<long>(all.size() - 1 - last);
  }
  return out;
}

// The place value of the last digit of a decimal number as written: 1e-3 for
// "21.345", 1e7 for "1.5e8", 1 for "150"; nothing when the field is not a whole
// decimal number.
std::optional<double> last_digit_place(std::string_view s) {
  const std::optional<WrittenDecimal> d = written_decimal(s);
  if (!d) return std::nullopt;
  return std::pow(10.0, static_cast<double>(d->last_place));
}

// A Fortran exponent: "1.5D+03", "2d-1". Returns the value as meant.
std::optional<double> fortran_value(std::string_view s) {
  const std::size_t d = s.find_first_of("dD");
  if (d == std::string_view::npos || d == 0 || d + 1 >= s.size()) return std::nullopt;
  std::string e(s);
  e[d] = 'e';
  if (!last_digit_place(e)) return std::nullopt;
  return std::strtod(e.c_str(), nullptr);
}

// "64400,5": a number written with a decimal comma.
bool decimal_comma(std::string_view s) {
  const std::size_t c = s.find(',');
  if (c == std::string_view::npos || c == 0 || c + 1 >= s.size()) return false;
  std::string e(s);
  e[c] = '.';
  return last_digit_place(e).has_value();
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string number(double x) { return g6(x); }

std::string join_lines(const std::vector<long long>& lines) {
  std::string s;
  const std::size_t shown = std::min<std::size_t>(lines.size(), 5);
  for (std::size_t k = 0; k < shown; ++k) {
    if (k > 0) s += k + 1 == shown && shown == lines.size() ? " and " : ", ";
    s += std::to_string(lines[k]);
  }
  if (lines.size() > shown) s += " and " + std::to_string(lines.size() - shown) + " more";
  return s;
}

std::string line_word(const std::vector<long long>& lines) {
  return (lines.size() == 1 ? "Line " : "Lines ") + join_lines(lines);
}

// ---- the finders ----

// What every finder reads, and the hints found so far: a finder that comes
// later leaves alone the lines an earlier one says are not read as meant.
struct HintContext {
  HintContext(const Report& r, const HintInputs& in) : report(r), inputs(in), source(in.solution_text), locator(r) {
    lines.reserve(r.findings.size());
    for (const Finding& f : r.findings) lines.push_back(locator.lines_of(f));
  }

  const Report& report;
  const HintInputs& inputs;
  SourceLines source;
  Locator locator;
  std::vector<std::vector<long long>> lines;  // per finding, the lines it concerns
  std::set<long long> misread;                // the lines a hint says are not read as meant
  std::vector<Hint> hints;
};

// What the finders share: the findings, the lines they concern, adding a hint.
class Finder {
 protected:
  explicit Finder(HintContext& c)
      : c_(c), report_(c.report), inputs_(c.inputs), source_(c.source), locator_(c.locator), lines_(c.lines) {}

  const Finding& finding(std::size_t k) const { return report_.findings[k]; }
  std::size_t findings() const { return report_.findings.size(); }

  bool names_line(std::size_t k, long long line) const {
    const auto& l = lines_[k];
    return std::find(l.begin(), l.end(), line) != l.end();
  }

  void add(std::string_view id, std::string text, std::vector<std::size_t> which, std::vector<long long> lines) {
    if (which.empty()) return;
    std::sort(which.begin(), which.end());
    which.erase(std::unique(which.begin(), which.end()), which.end());
    if (misreads(id)) c_.misread.insert(lines.begin(), lines.end());
    c_.hints.push_back(Hint{id, std::move(text), std::move(which), std::move(lines)});
  }

  // The hints that say a line is not read as its writer meant: the hints that
  // come after them and take a line's values as read leave those lines alone.
  static bool misreads(std::string_view id) {
    return id == hint::kFortranExponent || id == hint::kDecimalComma || id == hint::kTabSpace ||
           id == hint::kCommentLine || id == hint::kHeaderLine;
  }

  bool misread(long long line) const { return c_.misread.count(line) != 0; }

  // The finding concerns a line that is not read as meant.
  bool on_misread_line(std::size_t k) const {
    return std::any_of(lines_[k].begin(), lines_[k].end(), [&](long long l) { return misread(l); });
  }

  // The findings that name one of the lines, and the first one that concerns a
  // line from the first of them on (a value read wrong is found where its
  // event or its arc is checked, at that line or later).
  std::vector<std::size_t> explained_by_values(const std::vector<long long>& trap_lines) const {
    std::vector<std::size_t> out;
    if (trap_lines.empty()) return out;
    const std::set<long long> traps(trap_lines.begin(), trap_lines.end());
    bool later_found = false;
    for (std::size_t k = 0; k < findings(); ++k) {
      bool names = false;
      for (long long l : lines_[k]) names = names || traps.count(l) != 0;
      if (names) {
        out.push_back(k);
        continue;
      }
      if (later_found) continue;
      const EventKind kind = locator_.event_of(finding(k)).kind;
      const bool whole_ship = kind == EventKind::kShip || kind == EventKind::kFleet;
      const bool later = !lines_[k].empty() && *std::max_element(lines_[k].begin(), lines_[k].end()) >= *traps.begin();
      if (whole_ship || later) {
        out.push_back(k);
        later_found = true;
      }
    }
    return out;
  }


  // The rounding bound of the values of one line.
  struct LineValues {
    bool event = false;
    double epoch_half = 0.0;  // what the digits written leave open (written_rounding), day
    double r_half = 0.0;      // norm of the halves over x, y, z, km
    double v_half = 0.0;      // km/s
    double m_half = 0.0;      // kg
    double r = 0.0;           // |r|, km
    double v = 0.0;           // |v|, km/s
    double epoch = 0.0;
    std::string coarsest_r, coarsest_v, coarsest_m, epoch_text;
  };

  LineValues values_of(long long l) const {
    LineValues out;
    const Fields fl = fields_of(source_.line(l));
    if (fl.n != input::kEventLineFields) return out;
    out.event = true;
    auto half = [&](int k, std::string* coarsest, double* worst) {
      const double h = written_rounding(fl.f[k]).value_or(0.0);
      if (coarsest && h > *worst) {
        *worst = h;
        *coarsest = std::string(fl.f[k]);
      }
      return h;
    };
    double worst = -1.0;
    out.epoch_half = half(2, &out.epoch_text, &worst);
    double rr = 0.0, vv = 0.0, r2 = 0.0, v2 = 0.0;
    worst = -1.0;
    for (int k = 3; k < 6; ++k) {
      const double h = half(k, &out.coarsest_r, &worst);
      rr += h * h;
      const double x = input::parse_real(fl.f[k]);
      r2 += x * x;
    }
    worst = -1.0;
    for (int k = 6; k < 9; ++k) {
      const double h = half(k, &out.coarsest_v, &worst);
      vv += h * h;
      const double x = input::parse_real(fl.f[k]);
      v2 += x * x;
    }
    worst = -1.0;
    out.m_half = half(9, &out.coarsest_m, &worst);
    out.r_half = std::sqrt(rr);
    out.v_half = std::sqrt(vv);
    out.r = std::sqrt(r2);
    out.v = std::sqrt(v2);
    out.epoch = input::parse_real(fl.f[2]);
    return out;
  }

  HintContext& c_;
  const Report& report_;
  const HintInputs& inputs_;
  const SourceLines& source_;
  const Locator& locator_;
  const std::vector<std::vector<long long>>& lines_;
};

// The traps of how the lines are written: blank lines, comments and headers, a
// blank after a tab, exponents with D, decimal commas.
class LineTraps : Finder {
 public:
  explicit LineTraps(HintContext& c) : Finder(c) {}

  void run() {
    final_line_break_and_blank_lines();
    comment_and_header_lines();
    tab_then_blank();
    fortran_exponents();
    decimal_commas();
  }

 private:
  void final_line_break_and_blank_lines() {
    // The blank lines at the end of the file follow its last line break.
    long long trailing = source_.count() + 1;
    while (trailing > 1 && is_blank(source_.line(trailing - 1))) --trailing;
    std::vector<std::size_t> at_end, inside;
    std::vector<long long> end_lines, inside_lines;
    for (std::size_t k = 0; k < findings(); ++k) {
      const Finding& f = finding(k);
      if (f.id != Id::ErrorA09_empty) continue;
      if (trailing > 1 && f.line >= trailing) {
        at_end.push_back(k);
        end_lines.push_back(f.line);
      } else {
        inside.push_back(k);
        inside_lines.push_back(f.line);
      }
    }
    if (!at_end.empty()) {
      const long long last = trailing - 1;
      const bool one = source_.count() == trailing;
      std::string text = "The file ends with " + std::string(one ? "a line break" : "line breaks and blank lines") +
                         " after its last line (" + std::to_string(last) +
                         "): the reader takes what follows a line break as one more line, and an empty line "
                         "fails. Remove the final line break; editors often add one when they save.";
      add(hint::kFinalLineBreak, std::move(text), at_end, end_lines);
    }
    if (!inside.empty()) {
      add(hint::kBlankLine,
          line_word(inside_lines) + (inside_lines.size() == 1 ? " is" : " are") +
              " empty: the file has no blank lines and no separators between ships, every line is an "
              "event line or a thrust line. Remove the empty lines.",
          inside, inside_lines);
    }
  }

  void comment_and_header_lines() {
    std::vector<std::size_t> comments, header;
    std::vector<long long> comment_lines;
    for (std::size_t k = 0; k < findings(); ++k) {
      for (long long l : lines_[k]) {
        const std::string_view t = input::trim_view(source_.line(l));
        if (t.empty()) continue;
        const bool comment = t[0] == '#' || t[0] == '%' || t[0] == '!' || t[0] == ';' || t.substr(0, 2) == "//";
        if (comment) {
          comments.push_back(k);
          if (std::find(comment_lines.begin(), comment_lines.end(), l) == comment_lines.end())
            comment_lines.push_back(l);
        } else if (l == 1 && looks_like_names(t)) {
          header.push_back(k);
        }
      }
    }
    if (!comments.empty()) {
      add(hint::kCommentLine,
          line_word(comment_lines) + (comment_lines.size() == 1 ? " looks" : " look") + " like a comment (" +
              quoted(input::trim_view(source_.line(comment_lines[0])).substr(0, 24)) +
              "): the file has no comment syntax, every line is read as data. Remove comment lines.",
          comments, comment_lines);
    }
    if (!header.empty()) {
      add(hint::kHeaderLine,
          "Line 1 holds names, not numbers (" + quoted(input::trim_view(source_.line(1)).substr(0, 24)) +
              "): the solution file has no header line. Start the file with the first launch line of ship 1.",
          header, {1});
    }
  }

  // At least two fields that begin with a letter and are not nan or inf.
  static bool looks_like_names(std::string_view line) {
    const Fields fl = fields_of(line);
    int names = 0;
    for (int k = 0; k < std::min(fl.n, kMaxFields); ++k) {
      const std::string_view f = fl.f[k];
      if (f.empty() || !std::isalpha(static_cast<unsigned char>(f[0]))) continue;
      std::string lower;
      for (char c : f.substr(0, 3)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower != "nan" && lower != "inf" && f != input::kRootField) ++names;
    }
    return names >= 2;
  }

  void tab_then_blank() {
    std::vector<std::size_t> which;
    std::vector<long long> lines;
    std::string example;
    for (std::size_t k = 0; k < findings(); ++k) {
      const Finding& f = finding(k);
      if (f.id != Id::ErrorA09_count) continue;
      const std::string_view line = source_.line(f.line);
      if (line.find("\t ") == std::string_view::npos) continue;
      std::string blanks(line);
      std::replace(blanks.begin(), blanks.end(), '\t', ' ');
      const int as_read = fields_of(line).n;
      const int meant = fields_of(blanks).n;
      if (meant != input::kThrustLineFields && meant != input::kEventLineFields) continue;
      which.push_back(k);
      lines.push_back(f.line);
      if (example.empty()) {
        example = " (line " + std::to_string(f.line) + " has " + std::to_string(as_read) + " fields instead of " +
                  std::to_string(meant) + ")";
      }
    }
    add(hint::kTabSpace,
        line_word(lines) + (lines.size() == 1 ? " has" : " have") +
            " a blank right after a tab: the reader cuts a line at tabs first and then each piece at blanks, "
            "and a piece that begins with a blank adds a field of its own" +
            example + ". Separate the fields with blanks only, or with tabs alone.",
        which, lines);
  }

  void fortran_exponents() {
    std::vector<long long> traps;
    std::string example;
    for (long long l = 1; l <= source_.count(); ++l) {
      const std::string_view line = source_.line(l);
      if (line.find_first_of("dD") == std::string_view::npos) continue;
      const Fields fl = fields_of(line);
      for (int k = 0; k < std::min(fl.n, kMaxFields); ++k) {
        const std::optional<double> meant = fortran_value(fl.f[k]);
        if (!meant) continue;
        const double read = input::parse_real(fl.f[k]);
        if (read == *meant) continue;  // "1.5D0" reads right
        if (traps.empty() || traps.back() != l) traps.push_back(l);
        if (example.empty()) {
          example = quoted(fl.f[k]) + " on line " + std::to_string(l) + " is read as " + number(read) + ", not " +
                    number(*meant);
        }
      }
    }
    add(hint::kFortranExponent,
        "The file writes exponents with D (" + example +
            "): the reader takes the number up to the D and ignores the rest. Write the exponent with E "
            "(1.5E+03).",
        explained_by_values(traps), traps);
  }

  void decimal_commas() {
    std::vector<long long> separators, commas;
    std::vector<std::size_t> separated;
    std::string example;
    for (long long l = 1; l <= source_.count(); ++l) {
      const std::string_view line = source_.line(l);
      if (line.find(',') == std::string_view::npos) continue;
      std::string blanks(line);
      std::replace(blanks.begin(), blanks.end(), ',', ' ');
      const int meant = fields_of(blanks).n;
      const int as_read = fields_of(line).n;
      const auto allowed = [](int n) { return n == input::kThrustLineFields || n == input::kEventLineFields; };
      if (!allowed(as_read) && allowed(meant)) {
        separators.push_back(l);
        for (std::size_t k = 0; k < findings(); ++k) {
          if (names_line(k, l)) separated.push_back(k);
        }
        continue;
      }
      const Fields fl = fields_of(line);
      for (int k = 0; k < std::min(fl.n, kMaxFields); ++k) {
        if (!decimal_comma(fl.f[k])) continue;
        if (commas.empty() || commas.back() != l) commas.push_back(l);
        if (example.empty()) {
          example = quoted(fl.f[k]) + " on line " + std::to_string(l) + " is read as " +
                    number(input::parse_real(fl.f[k]));
        }
      }
    }
    if (!separated.empty()) {
      add(hint::kDecimalComma,
          line_word(separators) + " separate" + (separators.size() == 1 ? "s" : "") +
              " the fields with commas: only blanks and tabs separate fields. Write the fields apart with "
              "blanks, and decimals with a point.",
          separated, separators);
    }
    add(hint::kDecimalComma,
        "The file writes decimals with a comma (" + example +
            "): the reader knows only the point as the decimal separator and stops at the comma. Write "
            "decimals with a point.",
        explained_by_values(commas), commas);
  }
};

// Values written with too few digits for the check they fail.
class DigitTraps : Finder {
 public:
  explicit DigitTraps(HintContext& c) : Finder(c) {}

  void run() { too_few_digits(); }

 private:
  // What rounding of the written values can add to a finding's quantity: the
  // sum of what each value's last digit leaves open, carried to the quantity
  // (a velocity over the flight for a position, an epoch by the speed), and
  // the value that leaves the most.
  struct Rounding {
    double bound = 0.0;
    std::string field;
    long long line = 0;
    std::vector<long long> lines;
    double largest = -1.0;

    void add(double term, const std::string& text, long long at) {
      if (!(term >= 0.0)) return;
      bound += term;
      if (term > largest) {
        largest = term;
        field = text;
        line = at;
      }
    }
  };

  Rounding rounding_of(const Finding& f) const {
    constexpr double kDay = astro::kSecondsPerDay;
    constexpr double kMuSun = astro::kMuSun;
    const auto gravity = [](const LineValues& v) { return v.r > 0.0 ? kMuSun / (v.r * v.r) : 0.0; };
    Rounding out;
    const EventRef e = locator_.event_of(f);
    // The two lines of an event compared with each other.
    auto pair = [&](Measured q) {
      if (e.first_line == 0 || e.last_line == 0) return;
      const LineValues a = values_of(e.first_line);
      const LineValues b = values_of(e.last_line);
      if (!a.event || !b.event) return;
      out.lines = {e.first_line, e.last_line};
      for (const auto& [v, l] : {std::pair{&a, e.first_line}, std::pair{&b, e.last_line}}) {
        switch (q) {
          case Measured::kEpoch: out.add(v->epoch_half, v->epoch_text, l); break;
          case Measured::kPosition: out.add(v->r_half, v->coarsest_r, l); break;
          case Measured::kVelocity: out.add(v->v_half, v->coarsest_v, l); break;
          case Measured::kMass: out.add(v->m_half, v->coarsest_m, l); break;
        }
      }
    };
    // One line against its body's ephemeris at the line's own epoch.
    auto against_body = [&](Measured q) {
      const LineValues a = values_of(f.line);
      if (!a.event) return;
      out.lines = {f.line};
      if (q == Measured::kPosition) {
        out.add(a.r_half, a.coarsest_r, f.line);
        out.add(a.v * kDay * a.epoch_half, a.epoch_text, f.line);
      } else {
        out.add(a.v_half, a.coarsest_v, f.line);
        out.add(gravity(a) * kDay * a.epoch_half, a.epoch_text, f.line);
      }
    };
    // The integrated state against the file: both ends of the arc.
    auto arc = [&](Measured q) {
      if (e.kind != EventKind::kArc || e.first_line == 0) return;
      const LineValues a = values_of(e.first_line);
      const LineValues b = values_of(e.last_line);
      if (!a.event || !b.event) return;
      out.lines = {e.first_line, e.last_line};
      const double flight = std::fabs(b.epoch - a.epoch) * kDay;
      switch (q) {
        case Measured::kPosition:
          out.add(a.r_half, a.coarsest_r, e.first_line);
          out.add(a.v_half * flight, a.coarsest_v, e.first_line);
          out.add(b.r_half, b.coarsest_r, e.last_line);
          out.add(b.v * kDay * a.epoch_half, a.epoch_text, e.first_line);
          out.add(b.v * kDay * b.epoch_half, b.epoch_text, e.last_line);
          break;
        case Measured::kVelocity:
          out.add(a.v_half, a.coarsest_v, e.first_line);
          out.add(b.v_half, b.coarsest_v, e.last_line);
          out.add(gravity(b) * kDay * a.epoch_half, a.epoch_text, e.first_line);
          out.add(gravity(b) * kDay * b.epoch_half, b.epoch_text, e.last_line);
          break;
        case Measured::kMass:
          out.add(a.m_half, a.coarsest_m, e.first_line);
          out.add(b.m_half, b.coarsest_m, e.last_line);
          break;
        case Measured::kEpoch: break;
      }
    };
    const Explains& x = message_row(f.id).explains;
    switch (x.rounding) {
      case report::Rounding::kTwoLines: pair(x.measured); break;
      case report::Rounding::kBody: against_body(x.measured); break;
      case report::Rounding::kArc: arc(x.measured); break;
      case report::Rounding::kNone: break;
    }
    return out;
  }

  void too_few_digits() {
    std::vector<std::size_t> which;
    std::vector<long long> lines;
    std::string text;
    for (std::size_t k = 0; k < findings(); ++k) {
      const Finding& f = finding(k);
      if (f.bound != Bound::kAtMost || !std::isfinite(f.measured) || !(f.limit > 0.0)) continue;
      if (on_misread_line(k)) continue;
      const Rounding r = rounding_of(f);
      if (std::any_of(r.lines.begin(), r.lines.end(), [&](long long l) { return misread(l); })) continue;
      // The rounding could use a tenth of the allowance, and could account for
      // all that the value exceeds it by.
      if (!(r.bound >= 0.1 * f.limit) || !(f.measured <= f.limit + r.bound)) continue;
      which.push_back(k);
      for (long long l : r.lines) {
        if (std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(l);
      }
      if (text.empty()) {
        const std::string unit(unit_symbol(f.unit));
        text = "The values of " + std::string(r.lines.size() == 1 ? "line " : "lines ") + join_lines(r.lines) +
               " are written with too few digits for " + std::string(f.code()) + ": their rounding alone can " +
               "account for up to " + number(r.bound) + " " + unit + ", against the " + number(f.limit) + " " + unit +
               " allowed (the coarsest is " + quoted(r.field) + " on line " + std::to_string(r.line) +
               "). Write every real with 15 to 17 significant digits (printf %.17g).";
      }
    }
    std::sort(lines.begin(), lines.end());
    add(hint::kFewDigits, text, which, lines);
  }
};

// The traps of the values as read: millinewtons, the 0-based line of the
// thrust-line count, epochs in another time scale, positions and velocities in
// other units.
class ValueTraps : Finder {
 public:
  explicit ValueTraps(HintContext& c) : Finder(c) {}

  void run() {
    thrust_in_millinewtons();
    zero_based_line();
    epochs();
    units();
  }

 private:
  void thrust_in_millinewtons() {
    // Above 1 N and within a thousand times the limit: millinewtons.
    std::vector<std::size_t> which;
    std::vector<long long> lines;
    for (std::size_t k = 0; k < findings(); ++k) {
      const Finding& f = finding(k);
      if (f.id != Id::Error401 || !(f.measured > 1.0 && f.measured <= f.limit * 1000.0)) continue;
      if (on_misread_line(k)) continue;
      which.push_back(k);
      lines.push_back(f.line);
    }
    if (which.empty()) return;
    add(hint::kThrustMillinewtons,
        "Line " + std::to_string(lines[0]) + " has a thrust of " + number(finding(which[0]).measured) +
            " N, where the limit is 0.6 N: the thrust looks written in millinewtons. The file wants newtons: "
            "divide the thrust components by 1000.",
        which, lines);
  }

  void zero_based_line() {
    for (std::size_t k = 0; k < findings(); ++k) {
      const Finding& f = finding(k);
      if (f.id != Id::ErrorA03_count) continue;
      const long long event = f.line + 1;
      const long long count = std::isfinite(f.measured) ? static_cast<long long>(f.measured) : 0;
      std::string text =
          "ErrorA03 of the thrust-line count names the line before the one it means (it counts "
          "from 0): the event ends on line " +
          std::to_string(event) + ", and " + std::to_string(count) + " thrust line" + (count == 1 ? "" : "s") +
          " follow" + (count == 1 ? "s" : "") + " it (from line " + std::to_string(event + 1) +
          ") before the next event. Between two events put no thrust line (a coast) or at least " +
          std::to_string(input::kMinThrustLines) + ".";
      add(hint::kZeroBasedLine, std::move(text), {k}, {event});
    }
  }

  void epochs() {
    constexpr double kJdOffset = 2400000.5;  // JD - MJD
    const double window = mission::kEndMjd - mission::kStartMjd;
    std::vector<std::size_t> julian, relative;
    std::vector<long long> julian_lines, relative_lines;
    for (std::size_t k = 0; k < findings(); ++k) {
      const Finding& f = finding(k);
      if (on_misread_line(k)) continue;
      if (f.id == Id::Error002 && f.measured >= kJdOffset && std::isfinite(f.measured)) {
        julian.push_back(k);
        julian_lines.push_back(f.line);
      } else if (f.id == Id::Error001 && f.measured >= 0.0 && f.measured <= window) {
        relative.push_back(k);
        relative_lines.push_back(f.line);
      }
    }
    if (!julian.empty()) {
      const double jd = finding(julian[0]).measured;
      add(hint::kJulianDate,
          "Line " + std::to_string(julian_lines[0]) + " has the epoch " + g17(jd) +
              ", which looks like a Julian Date: epochs are Modified Julian Dates (MJD = JD - 2400000.5, here " +
              g17(jd - kJdOffset) + ").",
          julian, julian_lines);
    }
    if (!relative.empty()) {
      const double days = finding(relative[0]).measured;
      add(hint::kDaysFromStart,
          "Line " + std::to_string(relative_lines[0]) + " has the epoch " + g17(days) +
              ", which looks like days from the mission start: epochs are Modified Julian Dates from " +
              number(mission::kStartMjd) + " to " + number(mission::kEndMjd) + " (here " +
              g17(mission::kStartMjd + days) + ").",
          relative, relative_lines);
    }
  }

  void units() {
    constexpr double kMaxAuScale = 100.0;    // km: no position of the mission is this close to the Sun
    constexpr double kMinMetreScale = 1e10;  // km: far beyond the orbits of the mission
    constexpr double kMaxSpeed = 1000.0;     // km/s: a ship never moves this fast
    std::vector<std::size_t> which;
    std::vector<long long> lines;
    std::string text;
    for (std::size_t k = 0; k < findings(); ++k) {
      const Finding& f = finding(k);
      if (!message_row(f.id).explains.event_values) continue;
      for (long long l : lines_[k]) {
        const LineValues v = values_of(l);
        if (!v.event || misread(l)) continue;
        std::string cause;
        if (v.r > 0.0 && v.r < kMaxAuScale) {
          cause = "the position (|r| = " + number(v.r) +
                  ") looks written in AU: the file wants km (1 AU = 149597870.691 km)";
        } else if (v.r > kMinMetreScale) {
          cause = "the position (|r| = " + number(v.r) + ") looks written in metres: the file wants km";
        } else if (v.v > kMaxSpeed) {
          cause = "the velocity (|v| = " + number(v.v) + ") looks written in m/s: the file wants km/s";
        }
        if (cause.empty()) continue;
        which.push_back(k);
        if (std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(l);
        if (text.empty()) text = "On line " + std::to_string(l) + " " + cause + ".";
        break;
      }
    }
    add(hint::kUnits, text, which, lines);
  }
};

// The notes on the run: a catalogue beside the solution, the synthetic catalogue.
class RunNotes : Finder {
 public:
  explicit RunNotes(HintContext& c) : Finder(c) {}

  void catalogue_beside() {
    if (inputs_.catalogue_beside.empty() || finding(0).id != Id::ErrorA00_catalogue) return;
    add(hint::kCatalogueBeside,
        "The catalogue cannot be opened, but there is one beside the solution: give it with --catalogue " +
            inputs_.catalogue_beside + " (without --catalogue, the catalogue is the working folder's).",
        {0}, {});
  }

  // A note on the verdict as a whole, when there is one to qualify.
  void sample_catalogue() {
    if (!inputs_.sample_catalogue) return;
    if (!report_.findings.empty() && finding(0).id == Id::ErrorA01) return;
    c_.hints.push_back(Hint{hint::kSampleCatalogue,
                            "The catalogue looks like the synthetic one vestra-sample writes (its header line, and "
                            "records drawn from the generator's ranges): a verdict against it is not an official "
                            "one. Official verdicts need the official catalogue.",
                            {},
                            {}});
  }
};

}  // namespace

std::vector<Hint> find_hints(const Report& report, const HintInputs& inputs) {
  HintContext c(report, inputs);
  if (!report.findings.empty()) {
    LineTraps(c).run();
    DigitTraps(c).run();
    ValueTraps(c).run();
    RunNotes(c).catalogue_beside();
  }
  RunNotes(c).sample_catalogue();
  return std::move(c.hints);
}

std::optional<double> written_rounding(std::string_view field) {
  const std::optional<WrittenDecimal> t = written_decimal(field);
  if (!t) return std::nullopt;
  const double x = input::parse_real(field);
  if (std::isfinite(x)) {
    // What printf's %.17g writes for the value read, in the C locale.
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
    const std::optional<WrittenDecimal> s = written_decimal(
        std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    const bool same = s && s->digits == t->digits &&
                      (t->digits.empty() || (s->exponent == t->exponent && s->negative == t->negative));
    if (same && t->last_place <= s->last_place) return 0.0;
  }
  return 0.5 * std::pow(10.0, static_cast<double>(t->last_place));
}

bool looks_like_sample_catalogue(const Catalogue& catalogue, std::string_view header) {
  namespace sc = sample_catalogue;
  if (input::trim_view(header) != sc::kHeader) return false;
  const auto rows = catalogue.rows();
  if (rows.empty()) return false;
  std::size_t inside = 0;
  for (const AsteroidRow& r : rows) {
    bool in = true;
    for (std::size_t k = 0; k < r.size(); ++k) in = in && r[k] >= sc::kRanges[k].lo && r[k] <= sc::kRanges[k].hi;
    if (in) ++inside;
  }
  return static_cast<double>(inside) >= sc::kShareInside * static_cast<double>(rows.size());
}

}  // namespace vestra::report
