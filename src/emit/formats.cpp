/*
 * Turns a verified document into the text or files of one output format, and holds the table that
 * finds a format's emitter by name. Each render() works from its Item alone and changes nothing in
 * the emitter, so documents can be rendered in parallel. The gcc, github, SARIF and JUnit formats
 * take the line and message of each finding from shown_findings(), so they agree on where a
 * finding is. SARIF and JUnit also wrap the whole run: begin() leaves brackets or tags open,
 * next() passes the rendered texts on in order, and end() closes what was opened.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "emit/emitter.hpp"
#include "report/condense.hpp"
#include "emit/html_report.hpp"
#include "report/json_report.hpp"
#include "report/locate.hpp"
#include "report/margins.hpp"
#include "emit/markup.hpp"
#include "report/message_reference.hpp"
#include "report/message_text.hpp"
#include "emit/oem.hpp"
#include "report/provenance.hpp"
#include "emit/text_report.hpp"
#include "emit/trajectory_plot.hpp"
#include "vestra/version.hpp"

namespace vestra::emit {

namespace {

using Json = nlohmann::ordered_json;

// Bytes that are not UTF-8 become U+FFFD in every JSON this file writes.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// JSON has no literal for NaN or the infinities, and the library would write them as null. They
// become strings here, so a reader of these fields must take a number or a string.
Json real(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  return x;
}

using report::one_line;

// A finding as the line-based formats and SARIF show it: at the line its
// message prints where that is one of the lines it names (an arc's state
// comparison prints the event compared, not the arc's first line), else at the
// first line it names (none for a finding of no line).
struct Shown {
  // Points into the report's findings, so a Shown must not outlive the Report it was made from.
  const Finding* finding;
  std::optional<long long> line;
  std::string message;
};

// Gives one entry per finding, in the report's order; GccEmitter indexes the result by finding
// number, so none may be dropped or moved.
std::vector<Shown> shown_findings(const Report& r) {
  const report::Locator locator(r);
  std::vector<Shown> out;
  out.reserve(r.findings.size());
  for (const Finding& f : r.findings) {
    const std::vector<long long> lines = locator.lines_of(f);
    std::optional<long long> line;
    if (!lines.empty()) line = lines.front();
    if (const std::optional<long long> printed = report::printed_line(f);
        printed && std::find(lines.begin(), lines.end(), *printed) != lines.end()) {
      line = printed;
    }
    out.push_back({&f, line, report::message_text(f)});
  }
  return out;
}

// ---- the formats that were there before the registry ----

class TextEmitter final : public Emitter {
 public:
  Piece render(const Item& item) const override {
    // In a run of several documents each one shrinks to its summary line, and verbose then changes
    // nothing.
    if (item.count != 1) return {report::summary_line(item.document) + "\n", {}};
    return {report::text_report(item.document, !item.verbose) + report::provenance_line(item.provenance) + "\n", {}};
  }
};

class JsonEmitter final : public Emitter {
 public:
  Piece render(const Item& item) const override {
    // Takes over the memory of the caller's buffer to save an allocation. The buffer may still
    // hold an earlier document, hence the clear(), and it leaves with the returned Piece, so the
    // caller has to hand one back before the next use.
    std::string text = item.buffer != nullptr ? std::move(*item.buffer) : std::string();
    text.clear();
    report::append_json_document(text, item.document, &item.provenance);
    text += '\n';
    return {std::move(text), {}};
  }
};

class HtmlEmitter final : public Emitter {
 public:
  // Answering false would leave item.paths empty in render(). The same holds for the other
  // emitters below that override this.
  bool needs_paths() const override { return true; }
  Piece render(const Item& item) const override {
    report::PageOptions page;
    page.publish = item.publish;
    page.condensed = !item.verbose;
    return {report::html_report(item.document, item.paths, page), {}};
  }
};

class SvgEmitter final : public Emitter {
 public:
  bool needs_paths() const override { return true; }
  Piece render(const Item& item) const override {
    report::PlotOptions plot;
    plot.publish = item.publish;
    return {report::trajectory_plot(item.document, item.paths, plot), {}};
  }
};

class CsvEmitter final : public Emitter {
 public:
  bool needs_paths() const override { return true; }
  // The first member, the text, stays empty: a folder format hands over its output as files.
  Piece render(const Item& item) const override { return {{}, report::state_dump(item.paths)}; }
};

// The states as Orbit Ephemeris Messages, created when the run started.
class OemEmitter final : public Emitter {
 public:
  bool needs_paths() const override { return true; }
  Piece render(const Item& item) const override {
    report::OemOptions options;
    const std::string& started = item.provenance.started_at;  // ...Z, UTC
    // The time goes over without its zone letter: a value ending in T03:04:05Z ends in T03:04:05.
    // Without a Z, find() gives npos and the whole string is kept; an empty start time leaves the
    // option at its default.
    if (!started.empty()) options.creation_date = started.substr(0, started.find('Z'));
    return {{}, report::oem_files(item.document.report.ships, item.paths, options)};
  }
};

// ---- summary: one small document per solution ----

// The most a name and a message take in the summary once written as JSON, and
// the most codes it counts, so that it stays small (under 4 KiB) whatever the
// solution and whatever its name holds.
constexpr std::size_t kSummaryName = 320;
// The summary spends the name budget three times (the solution, and the two files of the
// provenance) and this one once: 3 * 320 + 512 = 1472 bytes as clipped() counts them, before any
// "..." is added.
constexpr std::size_t kSummaryMessage = 512;
constexpr std::size_t kSummaryCodes = 12;

// s cut where its JSON text would pass most bytes (a control character takes
// six, a quote or backslash two, a byte that is not UTF-8 the three of U+FFFD),
// never inside a UTF-8 sequence; "..." ends a cut text.
Json clipped(const std::string& s, std::size_t most) {
  std::size_t cost = 0;
  std::size_t k = 0;
  while (k < s.size()) {
    const auto u = static_cast<unsigned char>(s[k]);
    std::size_t n = 1;
    std::size_t c = 1;
    if (u < 0x20) {
      c = 6;
    } else if (u == '"' || u == '\\') {
      c = 2;
    } else if (u >= 0x80) {
      // The lead byte tells the length of the sequence: 0xE2 asks for three bytes. A continuation
      // byte standing alone counts as one.
      n = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
      // A sequence that the end of the string cuts short is taken byte by byte, so s[k + j] below
      // stays inside s.
      if (k + n > s.size()) n = 1;
      for (std::size_t j = 1; j < n; ++j) {
        // Setting n to 1 also ends the loop. For 0xE2 followed by a plain letter, the first byte
        // alone is taken at a cost of 3 and the letter is looked at afresh.
        if ((static_cast<unsigned char>(s[k + j]) & 0xC0u) != 0x80u) n = 1;
      }
      c = n == 1 ? 3 : n;
    }
    // Tested before k moves on, so the cut falls in front of the whole sequence. With most at 320
    // and 319 plain bytes behind it, a two-byte character would make 321 and is dropped. The "..."
    // comes on top of most.
    if (cost + c > most) return s.substr(0, k) + "...";
    cost += c;
    k += n;
  }
  return s;
}

Json summary_digest(const report::FileDigest& f) {
  // A file without a digest gets null, not an empty string that could pass for one.
  return {{"name", clipped(f.name, kSummaryName)},
          {"bytes", f.bytes},
          {"sha256", f.sha256.empty() ? Json(nullptr) : Json(f.sha256)}};
}

class SummaryEmitter final : public Emitter {
 public:
  Piece render(const Item& item) const override {
    const report::Document& d = item.document;
    const report::Provenance& p = item.provenance;
    const Report& r = d.report;
    Json j;
    j["schema_version"] = std::string(report::kSchemaVersion);
    j["kind"] = "summary";
    j["solution"] = clipped(d.solution, kSummaryName);
    j["mode"] = d.mode == Mode::kFirst ? "first" : "all";
    j["valid"] = d.verdict.valid;
    j["exit_status"] = d.status;
    j["verdict"] = {{"code", d.verdict.valid ? Json(nullptr) : Json(d.verdict.code)},
                    {"line", d.verdict.line ? Json(*d.verdict.line) : Json(nullptr)},
                    {"message", clipped(d.verdict.message, kSummaryMessage)},
                    {"exit_status", d.verdict.exit_status}};
    // The score follows the verdict and not whether one was computed: verify() fills it in before
    // the fleet rule runs, so a report that fails that rule holds numbers that are not shown here.
    if (d.verdict.valid) {
      j["score"] = {{"ships", r.score.ships}, {"asteroids", r.score.asteroids}, {"mass_kg", real(r.score.mass_kg)}};
    } else {
      j["score"] = nullptr;
    }
    std::map<std::string, std::size_t> by_code;
    for (const Finding& f : r.findings) ++by_code[std::string(f.code())];
    std::vector<std::pair<std::string, std::size_t>> codes(by_code.begin(), by_code.end());
    // Most frequent first. The map gave the codes in alphabetical order and the stable sort keeps
    // it among equals, so the same report gives the same text: A twice, B five times and C twice
    // come out as B, A, C.
    std::stable_sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    Json top = Json::object();
    // The ordered JSON type keeps the order of insertion, so the sort survives into the text. When
    // there are more codes than fit, counts.codes still gives their full number.
    for (std::size_t k = 0; k < codes.size() && k < kSummaryCodes; ++k) top[codes[k].first] = codes[k].second;
    std::size_t passed = 0;
    for (const Finding& f : r.checks) passed += f.passed ? 1 : 0;
    j["counts"] = {{"findings", r.findings.size()},
                   {"findings_left_out", r.findings_left_out},
                   {"checks", r.checks.size()},
                   {"checks_passed", passed},
                   {"checks_left_out", r.checks_left_out},
                   {"skipped", r.skipped.size()},
                   {"hints", d.hints.size()},
                   {"ships", r.ships.size()},
                   {"codes", codes.size()}};
    j["codes"] = std::move(top);
    j["provenance"] = {{"solution", summary_digest(p.solution)},
                       {"catalogue", summary_digest(p.catalogue)},
                       {"vestra",
                        {{"version", p.version},
                         {"revision", p.revision},
                         {"compiler", p.compiler},
                         {"build_type", p.build_type}}},
                       {"kernel", {{"name", p.kernel}, {"note", report::kKernelNote}}},
                       {"started_at", p.started_at},
                       {"elapsed_s", real(p.elapsed_s)}};
    // dump() writes without indentation and escapes line breaks inside strings, so the document
    // takes exactly one line.
    return {dump(j) + "\n", {}};
  }
};

// ---- gcc: FILE:LINE: error: MESSAGE [CODE] ----

class GccEmitter final : public Emitter {
 public:
  Piece render(const Item& item) const override {
    const report::Document& d = item.document;
    // An entry ends at its line break, so the name, the messages and the hints all pass through
    // one_line() first.
    const std::string file = one_line(d.solution);
    // Starts an entry with "Result.txt:12: ", or with "Result.txt: " when there is no line to
    // name.
    const auto place = [&](std::optional<long long> line) {
      return line ? file + ":" + std::to_string(*line) + ": " : file + ": ";
    };
    std::string out;
    const std::vector<Shown> shown = shown_findings(d.report);
    if (item.verbose) {
      for (const Shown& s : shown) {
        out += place(s.line) + "error: " + one_line(s.message) + " [" + std::string(s.finding->code()) + "]\n";
      }
    } else {
      // A run of identical findings is one entry: the first one's message and
      // what the run covers.
      const report::Locator locator(d.report);
      for (const report::FindingRun& run : report::finding_runs(d.report, locator)) {
        // run.first is an index into the report's findings; it fits shown because shown_findings()
        // keeps their number and order.
        const Shown& s = shown[run.first];
        std::string more;
        if (run.count > 1) {
          more = " (" + std::to_string(run.count) + " alike on lines " + std::to_string(run.first_line) + "-" +
                 std::to_string(run.last_line);
          if (!std::isnan(run.least)) {
            more += ", measured " + report::markup::number(run.least) + " to " + report::markup::number(run.most);
          }
          more += ")";
        }
        out += place(s.line) + "error: " + one_line(s.message) + more + " [" + std::string(s.finding->code()) + "]\n";
      }
    }
    for (const report::Hint& h : d.hints) {
      // A hint may cover several lines but an entry has room for one, so the first is used.
      out += place(h.lines.empty() ? std::nullopt : std::optional<long long>(h.lines.front())) +
             "note: " + one_line(h.text) + " [" + std::string(h.id) + "]\n";
    }
    return {std::move(out), {}};
  }
};

// ---- github: workflow commands ----

// The data of a command: %, CR and LF as %25, %0D and %0A.
std::string github_data(std::string_view s) {
  std::string out;
  // One pass over the input, so a '%' that was just added is not escaped again. The '%' of the
  // text must be escaped as well, or a literal "%0A" in a message would be read back as a line
  // break: "50%" and a line feed become "50%25%0A".
  for (const char c : s) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

// A property's value: also ':' and ',' as %3A and %2C.
std::string github_property(std::string_view s) {
  std::string out;
  // The order matters: github_data() adds nothing but '%' and hex digits, which this pass leaves
  // alone. The other way round, the "%3A" made from a ':' would turn into "%253A".
  for (const char c : github_data(s)) {
    switch (c) {
      case ':': out += "%3A"; break;
      case ',': out += "%2C"; break;
      default: out += c;
    }
  }
  return out;
}

class GithubEmitter final : public Emitter {
 public:
  Piece render(const Item& item) const override {
    const report::Document& d = item.document;
    const std::string file = "file=" + github_property(d.solution);
    // The properties are separated by ',' and end at "::", which is why the name and the title
    // take the stricter escaping while the message after them needs github_data() alone.
    const auto props = [&](std::optional<long long> line, std::string_view title) {
      std::string s = file;
      if (line) s += ",line=" + std::to_string(*line);
      return s + ",title=" + github_property(title);
    };
    std::string out;
    for (const Shown& s : shown_findings(d.report)) {
      out += "::error " + props(s.line, s.finding->code()) + "::" + github_data(s.message) + "\n";
    }
    for (const report::Hint& h : d.hints) {
      out += "::notice " + props(h.lines.empty() ? std::nullopt : std::optional<long long>(h.lines.front()), h.id) +
             "::" + github_data(h.text) + "\n";
    }
    return {std::move(out), {}};
  }
};

// ---- SARIF 2.1.0: one run, the message reference as its rules ----

// The rules: one per message code, in the order of the message table.
struct Rules {
  // rows points into the message table; index gives, for each code, its position in rows, which
  // SARIF calls the ruleIndex.
  std::vector<const msg::Row*> rows;
  std::map<std::string_view, std::size_t> index;
};

const Rules& rules() {
  // render() may get here from several threads at once: a local static is initialised once under
  // the language's own lock, and is only read afterwards.
  static const Rules r = [] {
    Rules out;
    for (int k = 0; k < msg::kRows; ++k) {
      const msg::Row& row = msg::rows_begin()[k];
      // emplace() refuses a code it already has, so of several rows with one code the first makes
      // the rule. The size is read before the row is added and is therefore its position: codes A,
      // A, B give rows A, B with indices 0 and 1.
      if (out.index.emplace(row.code, out.rows.size()).second) out.rows.push_back(&row);
    }
    return out;
  }();
  return r;
}

// A path as a URI reference: unreserved bytes and '/' as they are, the rest
// percent-encoded.
std::string uri_of(std::string_view path) {
  std::string out;
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    // Plain byte ranges, so the result does not depend on the locale: "a b#.txt" becomes
    // "a%20b%23.txt".
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      // Room for '%', two hex digits and the NUL. It is enough because u is unsigned: a negative
      // char would print as a long run of F digits.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    }
  }
  return out;
}

class SarifEmitter final : public Emitter {
 public:
  std::string begin() override {
    Json driver;
    driver["name"] = "vestra-report";
    driver["version"] = kVersion;
    Json list = Json::array();
    // The rules must be listed in the order of rules().rows, since each result refers to its rule
    // by position.
    for (const msg::Row* row : rules().rows) {
      const report::MessageNotes n = report::message_notes(row->id);
      Json rule;
      rule["id"] = std::string(row->code);
      rule["name"] = std::string(report::quantity(row->id));
      rule["shortDescription"] = {{"text", report::message_template(*row)}};
      rule["fullDescription"] = {{"text", std::string(n.when)}};
      rule["help"] = {{"text", std::string(n.causes) + " " + std::string(n.change)}};
      rule["properties"] = {{"phase", std::string(n.phase)}, {"limit", n.limit}};
      list.push_back(std::move(rule));
    }
    driver["rules"] = std::move(list);
    // The tool object is complete in itself, while the text around it is put together by hand so
    // that the results can be streamed after it without holding the whole log in memory.
    Json tool = {{"driver", std::move(driver)}};
    // The log up to the results; each document adds its results and end() closes it.
    return R"({"$schema":"https://json.schemastore.org/sarif-2.1.0.json","version":"2.1.0","runs":[{"tool":)" +
           dump(tool) + R"(,"results":[)";
  }

  Piece render(const Item& item) const override {
    const report::Document& d = item.document;
    std::string out;
    for (const Shown& s : shown_findings(d.report)) {
      const Finding& f = *s.finding;
      Json result;
      result["ruleId"] = std::string(f.code());
      // at() throws for a code that the message table does not have, rather than pointing at a
      // wrong rule.
      result["ruleIndex"] = rules().index.at(f.code());
      result["level"] = "error";
      result["message"] = {{"text", s.message}};
      Json physical = {{"artifactLocation", {{"uri", uri_of(d.solution)}}}};
      // SARIF counts lines from 1. A finding without such a line still gets its location, which
      // then names the file alone.
      if (s.line && *s.line >= 1) physical["region"] = {{"startLine", *s.line}};
      result["locations"] = Json::array({{{"physicalLocation", std::move(physical)}}});
      Json props;
      props["solution"] = d.solution;
      // Ships are numbered from 1; 0 marks a finding that belongs to none.
      props["ship"] = f.ship != 0 ? Json(f.ship) : Json(nullptr);
      // Without a bound the finding compares no number, so its measured value, limit and unit are
      // written as null and not as whatever the fields hold.
      const bool measured = f.bound != Bound::kNone;
      props["measured"] = measured ? real(f.measured) : Json(nullptr);
      props["limit"] = measured ? real(f.limit) : Json(nullptr);
      const std::optional<double> m = report::margin(f);
      props["margin"] = m ? real(*m) : Json(nullptr);
      const std::string_view unit = unit_symbol(f.unit);
      props["unit"] = measured && !unit.empty() ? Json(std::string(unit)) : Json(nullptr);
      props["caused_by"] = f.follows() ? Json(f.caused_by) : Json(nullptr);
      result["properties"] = std::move(props);
      // Commas between the results of one document only; next() puts the one between documents,
      // since render() cannot know what came before it.
      if (!out.empty()) out += ',';
      out += dump(result);
    }
    return {std::move(out), {}};
  }

  std::string next(std::string text) override {
    // A document without findings adds nothing to the array, so it must neither get a comma nor
    // count as a first entry: the texts "a", "" and "b" go out as "a", "" and ",b".
    if (text.empty()) return text;
    if (any_) text.insert(0, ",");
    any_ = true;
    return text;
  }

  // Closes, from the inside out, the results, the run, the list of runs and the log that begin()
  // left open. A run without findings leaves a valid empty array.
  std::string end() override { return "]}]}\n"; }

 private:
  // Whether some result has gone out already. It changes in next() alone, which runs on one
  // thread, and it makes an emitter good for a single run.
  bool any_ = false;
};

// ---- JUnit XML: a testsuite per solution, a testcase per check group ----

// Text for XML: markup::escape, and the line breaks too, so that an attribute
// keeps them.
std::string xml(std::string_view s) {
  std::string out;
  // The escaping comes first, since it would otherwise turn the '&' of "&#10;" into an entity of
  // its own. A parser reads a bare line break or tab in an attribute as a space.
  for (const char c : report::markup::escape(s)) {
    if (c == '\n') {
      out += "&#10;";
    } else if (c == '\t') {
      out += "&#9;";
    } else {
      out += c;
    }
  }
  return out;
}

class JunitEmitter final : public Emitter {
 public:
  std::string begin() override { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n"; }

  Piece render(const Item& item) const override {
    const report::Document& d = item.document;
    const Report& r = d.report;
    // The groups in the order the verification meets them: the phase of the
    // message reference.
    struct Group {
      std::size_t checks = 0;
      // Points into shown, which is complete before the first pointer is taken and lives until
      // render() returns.
      std::vector<const Shown*> failures;
    };
    std::vector<std::string_view> order;
    std::map<std::string_view, Group> groups;
    const auto group = [&](msg::Id id) -> Group& {
      const std::string_view phase = report::message_notes(id).phase;
      // Must come before groups[phase], which creates the entry: that is how each phase enters
      // order just once, while the map itself would sort them by name.
      if (!groups.count(phase)) order.push_back(phase);
      return groups[phase];
    };
    // The checks go first and set the order; a phase known from findings alone is added after
    // them.
    for (const Finding& f : r.checks) ++group(f.id).checks;
    const std::vector<Shown> shown = shown_findings(r);
    for (const Shown& s : shown) group(s.finding->id).failures.push_back(&s);
    std::string cases;
    for (const std::string_view phase : order) {
      const Group& g = groups[phase];
      // The checks kept can be fewer than the failures, for instance when none were recorded, so
      // the larger number is given: 0 checks and 3 failures make 3 assertions, 10 checks and 2
      // failures make 10.
      cases += "    <testcase classname=\"" + xml(d.solution) + "\" name=\"" + xml(phase) + "\" assertions=\"" +
               std::to_string(std::max(g.checks, g.failures.size())) + "\"";
      if (g.failures.empty()) {
        cases += "/>\n";
        continue;
      }
      cases += ">\n";
      for (const Shown* s : g.failures) {
        std::string where = s->line ? "line " + std::to_string(*s->line) : std::string("no line");
        cases += "      <failure type=\"" + std::string(s->finding->code()) + "\" message=\"" + xml(s->message) +
                 "\">" + xml(std::string(s->finding->code()) + " on " + where + ": " + s->message) + "</failure>\n";
      }
      cases += "    </testcase>\n";
    }
    // What did not run becomes a testcase of its own, so that a report shows it as skipped and not
    // as missing.
    for (const Skipped& s : r.skipped) {
      cases += "    <testcase classname=\"" + xml(d.solution) + "\" name=\"" + xml(s.what) +
               "\">\n      <skipped message=\"" + xml(s.why) + "\"/>\n    </testcase>\n";
    }
    // Equals the number of testcase elements written above. Failures are counted the same way, by
    // group: one group with five findings adds 1 to failing, not 5.
    const std::size_t tests = order.size() + r.skipped.size();
    std::size_t failing = 0;
    for (const auto& [phase, g] : groups) failing += g.failures.empty() ? 0 : 1;
    std::string out = "  <testsuite name=\"" + xml(d.solution) + "\" tests=\"" + std::to_string(tests) +
                      "\" failures=\"" + std::to_string(failing) + "\" errors=\"0\" skipped=\"" +
                      std::to_string(r.skipped.size()) + "\" time=\"" +
                      report::markup::number(item.provenance.elapsed_s) + "\" timestamp=\"" +
                      xml(item.provenance.started_at) + "\">\n" + cases + "  </testsuite>\n";
    return {std::move(out), {}};
  }

  std::string end() override { return "</testsuites>\n"; }
};

// Gives each emitter a plain function whose address fits Format::make. Every call builds a new
// object, so state such as SarifEmitter's any_ starts afresh.
template <class E>
std::unique_ptr<Emitter> make() {
  return std::make_unique<E>();
}

// A row's target has to match what its emitter fills in: files for kFolder, text for the others.
// The names json and jsonl share one emitter, as its output is already one document per line.
constexpr Format kFormats[] = {
    {"text", "the text report (one line per solution when there are several)", Target::kStdout, make<TextEmitter>},
    {"json", "the JSON document of each solution, one per line (--json)", Target::kStdout, make<JsonEmitter>},
    {"jsonl", "the same JSON documents, one per line, as JSON Lines", Target::kStdout, make<JsonEmitter>},
    {"summary", "one small JSON document per solution: verdict, score, provenance and counts", Target::kStdout,
     make<SummaryEmitter>},
    {"gcc", "FILE:LINE: error: MESSAGE [CODE], one line per finding, note: lines for hints", Target::kStdout,
     make<GccEmitter>},
    {"github", "workflow commands: ::error file=...,line=...,title=CODE::MESSAGE", Target::kStdout,
     make<GithubEmitter>},
    {"sarif", "one SARIF 2.1.0 log: one run, the message reference as rules, a result per finding",
     Target::kStdout, make<SarifEmitter>},
    {"junit", "JUnit XML: a testsuite per solution, a testcase per check group", Target::kStdout,
     make<JunitEmitter>},
    {"html", "the page (--html FILE)", Target::kFile, make<HtmlEmitter>},
    {"svg", "the trajectory plot (--plot FILE)", Target::kFile, make<SvgEmitter>},
    {"csv", "the re-integrated states, one file per ship (--dump DIR)", Target::kFolder, make<CsvEmitter>},
    {"oem", "the re-integrated states as Orbit Ephemeris Messages, one file per ship (--oem DIR)", Target::kFolder,
     make<OemEmitter>},
};

}  // namespace

std::span<const Format> formats() { return kFormats; }

// The match is exact, including case: "JSON" finds nothing. The pointer leads into the constant
// table and stays valid for the whole program.
const Format* find_format(std::string_view name) {
  for (const Format& f : kFormats) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace vestra::emit
