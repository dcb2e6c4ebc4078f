// The HTML page, the trajectory plot and the state dump as a library: text from
// the files comes out as text and never as markup, the page allows nothing but
// its own style and script, the drawn paths stay within their tolerance of
// every accepted step and draw no number that is not finite, values that are
// not finite are shown as nan and inf, and the dump reads back to the same
// doubles; paths thinned for size are said to be, and the large sample's are
// not thinned. The page in a real browser: tests/cli/check_html_page.py.

#include "emit/digest.hpp"
#include "emit/html_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "emit/markup.hpp"
#include "report/report_fixtures.hpp"
#include "emit/state_dump.hpp"
#include "emit/trajectory_plot.hpp"
#include "trajectory/paths.hpp"

namespace {

namespace rf = vestra::testing::reports;
namespace markup = vestra::report::markup;
using vestra::Mode;
using vestra::report::Document;
using vestra::report::PlotPoint;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The UTF-8 bytes of U+FFFD, the replacement character, which stands in the output for each byte
// or character that may not be shown.
const std::string kFffd = "\xEF\xBF\xBD";

Document examined(const std::string& text) {
  return vestra::report::examine_text(rf::sample_catalogue(), text, "Result.txt", Mode::kAll);
}

// Goes on searching one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// What lies between open and close, the first time.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t a = text.find(open);
  // An absent open or close gives an empty string, the same as nothing between them. Callers that
  // go on to check the contents assert first that the result is not empty, or their checks would
  // pass on nothing.
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(close, a + open.size());
  return b == std::string::npos ? std::string() : text.substr(a + open.size(), b - a - open.size());
}

TEST(Markup, EscapedTextIsNeverMarkupAndAlwaysUtf8) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // Bytes that are not UTF-8 are replaced one by one, so the three bytes of a surrogate give three
  // replacement characters. An ampersand is escaped even where it already begins an entity: "&lt;"
  // in the input has to be read as those four characters on the page. The zero byte is appended
  // separately because a string built from a literal alone ends before it.
  const Case cases[] = {
      {"a script element", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"an attribute breaking out", "\"><img src=x onerror=alert(2)>", "&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"},
      {"quotes and ampersands", "a&b 'c' &lt;", "a&amp;b &#39;c&#39; &amp;lt;"},
      {"tabs and line breaks stay", "a\tb\nc", "a\tb\nc"},
      {"UTF-8 stays", "caf\xC3\xA9 \xE2\x89\xA4 \xF0\x9F\x9A\x80", "caf\xC3\xA9 \xE2\x89\xA4 \xF0\x9F\x9A\x80"},
      {"bytes that are not UTF-8", "a\xFF\xFE", "a" + kFffd + kFffd},
      {"an overlong slash", "\xC0\xAF", kFffd + kFffd},
      {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"a sequence cut short", "\xE2\x82", kFffd + kFffd},
      {"control characters XML does not allow", std::string("a\x01z\x1B", 4) + std::string(1, '\0'),
       "a" + kFffd + "z" + kFffd + kFffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(markup::escape(c.in), c.out);
  }
}

TEST(Markup, NumbersThatAreNotFiniteReadNanAndInf) {
  // A NaN with its sign bit set is in the list because printf may write it as "-nan"; the sign
  // means nothing there and must not show. Infinity keeps its sign.
  const std::pair<double, const char*> cases[] = {
      {kNaN, "nan"}, {-kNaN, "nan"}, {kInf, "inf"}, {-kInf, "-inf"}, {0.341708, "0.341708"}, {1e6, "1e+06"},
      {-40.0, "-40"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(markup::number(x), text);
}

TEST(Digest, Sha256OfKnownTexts) {
  // The policy test below computes its expected hashes with this same function and could not
  // notice a wrong one, so known answers are needed here. The lengths matter: 56 bytes plus the
  // padding byte and the 8-byte length make 65, one more than a block of 64, and 1000 bytes run
  // over many blocks.
  const std::pair<std::string, const char*> cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {std::string(1000, 'a'), "Qe3s5C1j6Nm/UVqbppMuHCDLyfWl0TRkWttdsblzfqM="},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(vestra::emit::sha256_base64(text), digest) << text.size();
}

// Every place of a document that holds text from the files or the command
// line, with markup in it: the page and the plot show it as text.
// Up to 100 ships, every colour is told from every other and none is the red
// of a finding, a failed margin or the forbidden circle.
TEST(Markup, ShipColoursStayApartAndAwayFromTheReds) {
  const char* reds[] = {"#ee0000", "#c62828", "#e53935", "#dd3333"};
  // The smallest distance between two colours so far. Each new colour is compared with all before
  // it, so after step k this covers every pair among the first k + 1.
  double closest = HUGE_VAL;
  for (std::size_t k = 0; k < markup::kShipColours; ++k) {
    const std::string c = markup::ship_colour(k);
    for (const char* red : reds) EXPECT_GE(markup::colour_distance(c, red), markup::kShipColourDistanceFromRed) << k;
    for (std::size_t j = 0; j < k; ++j) closest = std::min(closest, markup::colour_distance(c, markup::ship_colour(j)));
    // At k = 35 the minimum covers exactly the first 36 colours. They have to lie at least 20
    // apart, while the whole palette is held to only 12, so the order of the colours matters as
    // well.
    if (k + 1 == 36) {
      EXPECT_GE(closest, 20.0) << "36 ships";
    }
  }
  EXPECT_GE(closest, 12.0) << "100 ships";
  EXPECT_EQ(markup::ship_colour(0), markup::ship_colour(markup::kShipColours)) << "past 100 they repeat";
}

TEST(Markup, PathsAreShownRelativeToTheWorkingFolderOrByNameAlone) {
  struct Case {
    const char* path;
    bool name_only;
    const char* shown;
  };
  // The folder the paths are shown against is fixed below. A path inside it loses the folder, "."
  // and ".." are resolved, and one outside climbs with "..". With name_only the last component
  // alone is left, even when the path ends in a slash.
  const Case cases[] = {
      {"/home/ann/sub/Result.txt", false, "sub/Result.txt"},
      {"/home/ann/Result.txt", false, "Result.txt"},
      {"/home/ann/./sub/../Result.txt", false, "Result.txt"},
      {"/srv/other/Result.txt", false, "../../srv/other/Result.txt"},
      {"sub/Result.txt", false, "sub/Result.txt"},
      {"/home/ann/sub/Result.txt", true, "Result.txt"},
      {"../x/sol", true, "sol"},
      {"/home/ann/entry/", true, "entry"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markup::shown_path(c.path, "/home/ann", c.name_only), c.shown) << c.path << " " << c.name_only;
  }
  struct Text {
    const char* text;
    const char* folder;
    const char* shown;
  };
  // The folder is taken out only where it ends at a component boundary, so a sibling whose name
  // merely begins the same way stays whole. The folder by itself becomes ".", its escaped form is
  // found as well, and a root or empty folder changes nothing.
  const Text texts[] = {
      {"cannot read /home/ann/sub/a.txt", "/home/ann", "cannot read sub/a.txt"},
      {"in /home/ann: nothing", "/home/ann/", "in .: nothing"},
      {"/home/anna/a.txt stays", "/home/ann", "/home/anna/a.txt stays"},
      {"/home/a&amp;b/x and /home/a&b/y", "/home/a&b", "x and y"},
      {"/etc/passwd", "/", "/etc/passwd"},
      {"relative/x", "", "relative/x"},
  };
  for (const Text& t : texts) EXPECT_EQ(markup::without_folder(t.text, t.folder), t.shown) << t.text;
}

TEST(HtmlReport, TextFromTheFilesComesOutAsText) {
  // The payload tries three ways out: a script element, a quote that would close an attribute, and
  // an entity that must be escaped once more to read as written.
  const std::string payload = "<script>alert(1)</script>\"><img src=x onerror=alert(2)>&amp;";
  const std::string escaped = markup::escape(payload);
  const Document base = examined(rf::mining_sample().text);
  // Computed once for all cases: they change texts and leave the ships alone, so the paths still
  // belong to each altered copy.
  const std::vector<vestra::trajectory::ArcPath> paths = vestra::trajectory::arc_paths(base.report.ships);
  struct Case {
    const char* what;
    void (*put)(Document&, const std::string&);
    // Whether the plot shows this text too. The expectation works both ways, so a text newly added
    // to the plot fails the test until its case is changed.
    bool in_plot;
  };
  const Case cases[] = {
      {"the solution's name", [](Document& d, const std::string& s) { d.solution = s; }, true},
      {"the catalogue's name", [](Document& d, const std::string& s) { d.catalogue = s; }, false},
      {"the verdict's message", [](Document& d, const std::string& s) { d.verdict.message = s; }, false},
      {"a hint", [](Document& d, const std::string& s) { d.hints.push_back({"comment-line", s, {}, {1}}); }, false},
      {"a check not made", [](Document& d, const std::string& s) { d.report.skipped.push_back({s, "why"}); }, false},
      {"why it was not made", [](Document& d, const std::string& s) { d.report.skipped.push_back({"what", s}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that the payload sits in one place at a time and a failure
    // names that place.
    Document d = base;
    c.put(d, payload);
    const std::string page = vestra::report::html_report(d, paths);
    EXPECT_EQ(page.find(payload), std::string::npos);
    EXPECT_NE(page.find(escaped), std::string::npos);
    EXPECT_EQ(count(page, "<script>"), 1u) << "the page's own script alone";
    EXPECT_EQ(count(page, "<script"), 2u) << "and its data";
    const std::string data = between(page, "<script type=\"application/json\" id=\"page-data\">", "</script>");
    // An empty string would pass the character check below without proving anything.
    ASSERT_FALSE(data.empty());
    // Entities are not decoded inside a script element, so escaping would not help the data there.
    // Instead its characters are limited to a set without "<", which means that nothing in it can
    // close the element.
    EXPECT_EQ(data.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.,:[]{}#\"+"),
              std::string::npos)
        << "numbers and the page's own names alone";
    EXPECT_EQ(page.find("<img"), std::string::npos);
    const std::string plot = vestra::report::trajectory_plot(d, paths);
    EXPECT_EQ(plot.find(payload), std::string::npos);
    EXPECT_EQ(plot.find(escaped) != std::string::npos, c.in_plot);
    EXPECT_EQ(plot.find("<script"), std::string::npos);
  }
}

TEST(HtmlReport, LinesWithMarkupInTheFileAreQuotedAsText) {
  // A comment line and a header line the hints quote.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"#<script>x()</script>", "&#39;#&lt;script&gt;x()&lt;/script&gt;&#39;"},
      {"ship epoch <b onmouseover=x()>", "&#39;ship epoch &lt;b onmouseove&#39;"},
  };
  for (const auto& [line, quoted] : cases) {
    SCOPED_TRACE(line);
    const Document d = examined(line + "\n" + rf::mining_sample().text);
    ASSERT_FALSE(d.hints.empty());
    const std::string page = vestra::report::html_report(d, {});
    EXPECT_NE(page.find(quoted), std::string::npos) << between(page, "<dl class=\"hints\">", "</dl>");
    // Searches for the line's raw text from its first "<" on, which must not appear anywhere on
    // the page.
    EXPECT_EQ(page.find(line.substr(line.find('<'))), std::string::npos);
    // Without paths the page has no data element, so its own script is the one match.
    EXPECT_EQ(count(page, "<script"), 1u);
  }
}

TEST(HtmlReport, OnlyItsOwnStyleAndScriptMayRunAndNothingIsFetched) {
  const Document d = examined(rf::mining_sample().text);
  const std::string page = vestra::report::html_report(d, vestra::trajectory::arc_paths(d.report.ships));
  const std::string policy = between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  const std::string style = between(page, "<style>", "</style>");
  const std::string script = between(page, "<script>", "</script>");
  ASSERT_FALSE(style.empty());
  ASSERT_FALSE(script.empty());
  // The browser hashes the exact text between the tags, so one changed blank in the style or
  // script without a new hash would keep it from running. The whole policy is compared, so an
  // added source fails here too.
  EXPECT_EQ(policy, "default-src 'none'; style-src 'sha256-" + vestra::emit::sha256_base64(style) +
                        "'; script-src 'sha256-" + vestra::emit::sha256_base64(script) +
                        "'; img-src 'none'; base-uri 'none'; form-action 'none'");
  // A policy given in a meta element does not cover what stands before it.
  EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style>")) << "the policy comes before what it allows";
  // The SVG namespace is a name, not an address the browser loads.
  std::string rest = page;
  rest.erase(rest.find(script), script.size());  // the script's comments hold "//"
  // Erases each namespace name, 26 characters long, until none is left. Otherwise the search for
  // addresses below would always find one.
  for (std::size_t at; (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;) rest.erase(at, 26);
  for (const char* needle : {"http:", "https:", "//", " src=", "@import", "<link", "<iframe", "<object", "<embed"}) {
    EXPECT_EQ(rest.find(needle), std::string::npos) << needle;
  }
  // The script fetches nothing and writes no markup: text only as text.
  for (const char* needle : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval(", "Function(",
                             "fetch(", "XMLHttpRequest", "setAttribute('style'", "setAttribute('on", "import("}) {
    // Each of these either turns a string into markup or code, or loads something. The policy
    // limits them in the browser; here they are kept out of the script itself.
    EXPECT_EQ(script.find(needle), std::string::npos) << needle;
  }
  const std::regex url("url\\(([^)]*)\\)");
  // The one url() reference allowed is the plot's own clip path, on the same page. The same goes
  // for links below, which must begin with "#".
  for (std::sregex_iterator m(page.begin(), page.end(), url), end; m != end; ++m) EXPECT_EQ((*m)[1], "#plot-clip");
  const std::regex href(" href=\"([^\"]*)\"");
  for (std::sregex_iterator m(page.begin(), page.end(), href), end; m != end; ++m) {
    EXPECT_EQ((*m)[1].str().substr(0, 1), "#") << (*m)[1];
  }
}

// A report with measured values that are not finite numbers, and ships whose
// states and paths hold some.
Document not_finite() {
  Document d;
  d.solution = "Result.txt";
  d.verdict.message = "Error704. ...";
  vestra::Report& r = d.report;
  ShipClass ship;
  ship.id = 1;
  ship.launch.state_1 = {0, 64400.0, {1.0e8, 1.0e8, 0.0}, {0, 0, 0}, 2600.0};
  ship.launch.state_2 = {1, 64400.0, {1.0e8, 1.0e8, 0.0}, {0, 0, 0}, 2600.0};
  VisitClass far;
  far.body_id = 12;
  far.state_1 = {4, 64500.0, {1e300, -1e300, 0.0}, {0, 0, 0}, 2600.0};
  far.state_2 = {5, 64500.0, {1e300, -1e300, 0.0}, {0, 0, 0}, 2560.0};
  far.dm = -40.0;
  // Copied from far, so the change of mass stays and only the body and its two states are
  // replaced. far has finite positions that no plot can hold, lost has an epoch and a position
  // that are not numbers at all.
  VisitClass lost = far;
  lost.body_id = 13;
  lost.state_1 = {8, kNaN, {kNaN, kInf, 0.0}, {0, 0, 0}, kNaN};
  lost.state_2 = {9, kNaN, {kNaN, kInf, 0.0}, {0, 0, 0}, kNaN};
  ship.visits = {far, lost};
  r.ships.push_back(ship);
  // Passed is worked out by comparison, as a real check would do it. Any comparison with NaN is
  // false, so a NaN fails under either bound without a case of its own.
  const auto check = [](vestra::msg::Id id, long long line, double measured, vestra::Bound bound) {
    vestra::Finding f = vestra::Recorder::bounded(id, line, measured, 1000.0, vestra::Unit::kKm, bound,
                                                  bound == vestra::Bound::kAtMost ? measured <= 1000.0
                                                                                  : measured >= 1000.0);
    f.ship = 1;
    return f;
  };
  r.checks = {check(vestra::msg::Id::Error704, 5, kNaN, vestra::Bound::kAtMost),
              check(vestra::msg::Id::Error704, 6, kInf, vestra::Bound::kAtMost),
              check(vestra::msg::Id::Error901, 7, -kInf, vestra::Bound::kAtLeast),
              check(vestra::msg::Id::Error704, 8, 10.0, vestra::Bound::kAtMost)};
  // The findings are the failed checks alone: NaN, inf and -inf fail their bounds and 10 km
  // passes, so three of the four are copied.
  for (const vestra::Finding& f : r.checks) {
    if (!f.passed) r.findings.push_back(f);
  }
  return d;
}

std::vector<vestra::trajectory::ArcPath> not_finite_paths() {
  vestra::trajectory::ArcPath path;
  path.ship = 1;
  path.start_line = 2;
  path.end_line = 5;
  path.integrated = true;
  const double au = 149597870.691;
  // Positions in AU: good points stand on both sides of the bad ones, so the path has to be broken
  // and taken up again. 1e30 is finite but far outside, which a check for finite values alone
  // would let through.
  const double xs[] = {1.0, 1.01, kNaN, 1.02, kInf, -kInf, 1e30, 1.03, 1.04};
  double t = 64400.0;
  for (double x : xs) {
    vestra::trajectory::PathPoint p{};
    p.epoch = t++;
    p.r[0] = x * au;
    p.r[1] = 0.5 * au;
    // The comparison is exact because x comes from the same literal. This point has a good
    // position and a mass that is not a number.
    p.mass = x == 1.02 ? kNaN : 2600.0;
    path.points.push_back(p);
  }
  return {path};
}

// Every number of the drawing's geometry.
std::vector<std::string> geometry(const std::string& svg) {
  std::vector<std::string> numbers;
  // The blank before the name keeps "d" from matching the end of "id".
  const std::regex attribute(" (d|x|y|cx|cy|r|width|height|viewBox|transform)=\"([^\"]*)\"");
  // The last alternative picks up words of three letters or more, so a "nan" or "inf" in the
  // geometry is returned along with the numbers instead of being passed over. The single letters
  // of path commands are too short to match.
  const std::regex number("[-+]?(\\d+\\.?\\d*|\\.\\d+)(e[-+]?\\d+)?|[a-zA-Z]{3,}");
  for (std::sregex_iterator a(svg.begin(), svg.end(), attribute), end; a != end; ++a) {
    const std::string v = (*a)[2];
    if (!v.empty() && v.back() == '%') continue;
    for (std::sregex_iterator n(v.begin(), v.end(), number); n != end; ++n) {
      const std::string s = n->str();
      // rotate is the one word let through. Another transform word would come back as a number and
      // fail the caller's check.
      if (s != "rotate") numbers.push_back(s);
    }
  }
  return numbers;
}

TEST(TrajectoryPlot, PointsThatAreNotFiniteOrFarOutNeverReachTheDrawing) {
  const Document d = not_finite();
  for (const bool standalone : {true, false}) {
    vestra::report::PlotOptions options;
    options.standalone = standalone;
    const std::string svg = vestra::report::trajectory_plot(d, not_finite_paths(), options);
    const std::vector<std::string> numbers = geometry(svg);
    // Guards against a drawing without geometry, for which the loop below would prove nothing.
    ASSERT_GT(numbers.size(), 100u);
    for (const std::string& n : numbers) {
      char* end = nullptr;
      const double v = std::strtod(n.c_str(), &end);
      // strtod reads "nan" and "inf" to their ends, so the end test alone would accept them. The
      // range turns them away, as NaN compares false with both limits and infinity is beyond one
      // of them.
      EXPECT_TRUE(*end == '\0' && v > -100.0 && v < 2000.0) << n;
    }
    // The far rendezvous on the edge of the plot, the lost one nowhere; the
    // plot keeps its range (2 AU, set by Mars) whatever lies beyond.
    EXPECT_NE(svg.find("off the plot at x 6.68459e+291 AU"), std::string::npos);
    EXPECT_EQ(svg.find("asteroid 13"), std::string::npos);
    EXPECT_NE(svg.find(">-2</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">-4</text>"), std::string::npos);
  }
}

TEST(HtmlReport, ValuesThatAreNotFiniteAreShownAsNanAndInf) {
  const Document d = not_finite();
  const std::string page = vestra::report::html_report(d, not_finite_paths());
  const std::string table = between(page, "<div class=\"scroll\" id=\"margin-table\">", "</section>");
  for (const char* cell : {"<td>nan km<td>", "<td>inf km<td>", "<td>-inf km<td>", "<td class=\"k5\">nan\n",
                           "<td class=\"k5 w10\">inf\n", "<td>-inf km<td>"}) {
    EXPECT_NE(table.find(cell), std::string::npos) << cell;
  }
  EXPECT_EQ(count(table, "<tr class=\"x\">"), 3u);
  // The failures first, a value that is not a number first of all.
  EXPECT_LT(table.find("nan km"), table.find("<td>inf km"));
  EXPECT_LT(table.find("<td>-inf km"), table.find("<td>10 km"));
  for (const std::string& n : geometry(page.substr(page.find("<svg")))) {
    // Looks for either letter: nan has both and inf has the n, while numbers, even with an
    // exponent, have neither.
    EXPECT_EQ(n.find_first_of("an"), std::string::npos) << n;
  }
}

TEST(HtmlReport, TheMarginsTableHoldsTheClosestCallsUpToItsCap) {
  Document d;
  const std::size_t n = vestra::report::kMaxMarginRows + 5;  // that pass, and one that fails
  // 7919 is prime, so this visits each rank from 0 to n - 1 once as long as n is no multiple of
  // it. The checks thus arrive in mixed order, and keeping the first rows instead of the closest
  // would show.
  const auto rank = [n](std::size_t k) { return (k * 7919) % n; };  // a permutation: 0 uses the least
  for (std::size_t k = 0; k < n; ++k) {
    // Runs from 1/(n + 1) to n/(n + 1), all below 1, so each of these checks passes and no two use
    // the same share of the limit.
    const double used = static_cast<double>(rank(k) + 1) / static_cast<double>(n + 1);
    d.report.checks.push_back(vestra::Recorder::bounded(vestra::msg::Id::Error704, 1, 1000.0 * used, 1000.0,
                                                        vestra::Unit::kKm, vestra::Bound::kAtMost, true));
  }
  d.report.checks.push_back(vestra::Recorder::bounded(vestra::msg::Id::Error704, 1, 2000.0, 1000.0,
                                                      vestra::Unit::kKm, vestra::Bound::kAtMost, false));
  const std::string page = vestra::report::html_report(d, {});
  // There are n + 1 checks, six more than the cap. The failed one takes a row, which leaves room
  // for n - 6 of those that passed.
  EXPECT_EQ(count(page, "<tr><td>") + count(page, "<tr class=\"x\"><td>"), vestra::report::kMaxMarginRows);
  EXPECT_NE(page.find("The 6 checks furthest from their limits are left out here"), std::string::npos);
  // The failure first, then the closest calls: the six left out use the least of their limits.
  const std::string rows = between(page, "<tbody>", "</section>");
  // The failed check was added last and so has number n + 1, yet its row has to be the first.
  EXPECT_EQ(rows.find("<tr class=\"x\"><td>" + std::to_string(n + 1) + "<td>"), 0u);
  // Indexed by the numbers in the table, 1 to n + 1, so it needs n + 2 places; place 0 stays
  // unused.
  std::vector<char> in(n + 2, 0);
  const std::string open = "<tr><td>";
  for (std::size_t at = rows.find(open); at != std::string::npos; at = rows.find(open, at + 1)) {
    in[std::strtoul(rows.c_str() + at + open.size(), nullptr, 10)] = 1;  // the verifier's 1-based order
  }
  // Ranks 0 to 5 use the least of their limits and are the six left out, so a passing check is in
  // the table exactly when its rank is 6 or more.
  for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(in[k + 1] == 1, rank(k) >= 6) << k;
}

// The thinned polyline: indices in order from the first to the last, and
// every point within the tolerance of the drawn segment it falls on.
TEST(TrajectoryPlot, ThinningKeepsEveryBendWithinItsTolerance) {
  struct Case {
    const char* what;
    std::vector<PlotPoint> points;
    std::size_t at_most;  // kept points
    std::size_t at_least;
  };
  std::vector<Case> cases;
  {
    std::vector<PlotPoint> circle, line, zigzag, back, spiral;
    // 4001 points each. The circle has a radius of 200 and closes on itself; the spiral makes four
    // turns while its radius grows from 20 to 220, so it bends sharply at first and gently later.
    for (int k = 0; k <= 4000; ++k) {
      const double a = 6.283185307179586 * k / 4000.0;
      circle.push_back({400.0 + 200.0 * std::cos(a), 400.0 + 200.0 * std::sin(a)});
      spiral.push_back({400.0 + (20.0 + 0.05 * k) * std::cos(4 * a), 400.0 + (20.0 + 0.05 * k) * std::sin(4 * a)});
    }
    for (int k = 0; k <= 1000; ++k) line.push_back({0.3 * k, 10.0 + 0.7 * k});
    for (int k = 0; k <= 400; ++k) zigzag.push_back({1.0 * k, k % 2 == 0 ? 0.0 : 3.0});
    // Runs from 0 to 100 and back to 0, so the first and last points coincide and all points lie
    // on one line. Thinning by the distance from an endless line would lose the turn at 100, which
    // is why three points must stay.
    for (int k = 0; k <= 200; ++k) back.push_back({k <= 100 ? 1.0 * k : 200.0 - k, 5.0});
    cases.push_back({"a circle", circle, 400, 60});
    cases.push_back({"a spiral", spiral, 1500, 100});
    cases.push_back({"a straight line", line, 2, 2});
    cases.push_back({"a zigzag above the tolerance", zigzag, 401, 401});
    cases.push_back({"a line flown back", back, 3, 3});
    // First and last are the same point here, and it must be kept once, not twice.
    cases.push_back({"one point", {{1.0, 2.0}}, 1, 1});
  }
  const double tol = vestra::report::kPlotTolerancePx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::size_t> kept = vestra::report::thin_polyline(c.points, tol);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), c.points.size() - 1);
    EXPECT_LE(kept.size(), c.at_most);
    EXPECT_GE(kept.size(), c.at_least);
    for (std::size_t j = 1; j < kept.size(); ++j) {
      // Strictly increasing, so no point is drawn twice or out of order.
      ASSERT_LT(kept[j - 1], kept[j]);
      const PlotPoint a = c.points[kept[j - 1]];
      const PlotPoint b = c.points[kept[j]];
      for (std::size_t k = kept[j - 1] + 1; k < kept[j]; ++k) {
        const PlotPoint p = c.points[k];
        const double dx = b.x - a.x, dy = b.y - a.y;
        // The clamp measures to the segment and not to the line through it, so a point that
        // overshoots an end counts with its full distance from that end.
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        EXPECT_LE(std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy), tol) << k;
      }
    }
  }
}

TEST(StateDump, EveryAcceptedStepReadsBackToTheSameDoubles) {
  const Document d = examined(rf::mining_sample().text);
  const std::vector<vestra::trajectory::ArcPath> paths = vestra::trajectory::arc_paths(d.report.ships);
  const std::vector<vestra::report::DumpFile> files = vestra::report::state_dump(paths);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "ship-1.csv");
  const std::vector<std::string> lines = rf::split_lines(files[0].text);
  EXPECT_EQ(lines.front(), "ship,epoch_mjd,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s,mass_kg,arc_line");
  // Splitting text that ends in a line break leaves an empty last element, which the row count at
  // the end has to allow for.
  EXPECT_EQ(lines.back(), "") << "every row ends with a line break";
  std::size_t row = 1;
  for (const vestra::trajectory::ArcPath& path : paths) {
    for (const vestra::trajectory::PathPoint& p : path.points) {
      ASSERT_LT(row, lines.size());
      // fields_of splits at blanks, so the commas are turned into blanks first. The lambda also
      // moves row on to the next line.
      const std::vector<std::string> f = rf::fields_of([&] {
        std::string l = lines[row++];
        std::replace(l.begin(), l.end(), ',', ' ');
        return l;
      }());
      ASSERT_EQ(f.size(), 10u);
      EXPECT_EQ(f[0], "1");
      const double want[] = {p.epoch, p.r[0], p.r[1], p.r[2], p.v[0], p.v[1], p.v[2], p.mass};
      for (int k = 0; k < 8; ++k) {
        const double got = std::strtod(f[1 + k].c_str(), nullptr);
        // Compares the bytes and not the values, so a zero that lost its sign would fail as well.
        EXPECT_EQ(std::memcmp(&got, &want[k], sizeof got), 0) << f[1 + k];
      }
      EXPECT_EQ(f[9], std::to_string(path.start_line));
    }
  }
  // row started after the header and moved once per point, so it must now stand at the empty last
  // element. A surplus row would leave it short of that.
  EXPECT_EQ(row, lines.size() - 1) << "one row per accepted step, nothing thinned";
  EXPECT_GT(row, 200u);

  const std::string odd = vestra::report::state_dump(not_finite_paths())[0].text;
  EXPECT_NE(odd.find(",nan,"), std::string::npos);
  EXPECT_NE(odd.find(",inf,"), std::string::npos);
  EXPECT_NE(odd.find(",-inf,"), std::string::npos);
}

// The note of what thinned paths left out, as it reads.
std::string left_out_note(const vestra::trajectory::PathTotals& t) {
  // The wording is kept here once, for the page, the plot and the dump to be compared with. It
  // holds a single "; ", at which the plot breaks it in two.
  return std::to_string(t.left_out()) + " of the " + std::to_string(t.states) +
         " states of the integration left out for size; those kept are evenly spaced along each ship's flights, "
         "with every flight's first and last state";
}

TEST(HtmlReport, PathsThinnedForSizeSaySoOnThePageInThePlotAndInEachShipsStates) {
  const rf::GeneratedSample& fleet = rf::fleet_sample();
  const Document d = vestra::report::examine(
      vestra::report::load_catalogue(fleet.catalogue().string()), fleet.solution().string(), Mode::kAll);
  ASSERT_EQ(d.report.ships.size(), 3u);
  const std::vector<vestra::trajectory::ArcPath> whole = vestra::trajectory::arc_paths(d.report.ships);
  const std::vector<vestra::trajectory::ArcPath> thinned =
      vestra::trajectory::arc_paths(d.report.ships, vestra::trajectory::PathLimits{300, 500});
  const auto totals = vestra::trajectory::path_totals(thinned);
  ASSERT_GT(totals.left_out(), 0u);
  // The note has apostrophes, which the page and the plot write as entities, so it has to be
  // escaped before it can be found there. The dump is plain text and is compared with the
  // unescaped note.
  const std::string note = markup::escape(left_out_note(totals));

  const std::string page = vestra::report::html_report(d, thinned);
  EXPECT_NE(page.find("<p class=\"note left-out\">" + note + ".</p>"), std::string::npos);
  EXPECT_NE(between(page, "<svg", "</svg>").find("class=\"left-out\""), std::string::npos) << "the plot on the page";
  // The plot's note on two lines, cut after the count.
  const std::string plot = vestra::report::trajectory_plot(d, thinned);
  // An apostrophe's entity also ends in a semicolon, but a letter follows it and not a blank, so
  // this still finds the break after "size". The first part keeps the semicolon and the second
  // starts after the blank.
  const std::size_t cut = note.find("; ");
  EXPECT_NE(plot.find("\">" + note.substr(0, cut + 1) + "</tspan><tspan "), std::string::npos);
  EXPECT_NE(plot.find("\">" + note.substr(cut + 2) + ".</tspan></text>"), std::string::npos);
  const std::string whole_page = vestra::report::html_report(d, whole);
  EXPECT_EQ(whole_page.find("left out for size"), std::string::npos);
  EXPECT_EQ(whole_page.find("left-out"), std::string::npos);

  // Each ship's file: its rows, then what it left out as a comment line.
  const std::vector<vestra::report::DumpFile> files = vestra::report::state_dump(thinned);
  ASSERT_EQ(files.size(), 3u);
  for (const vestra::report::DumpFile& f : files) {
    SCOPED_TRACE(f.name);
    std::vector<vestra::trajectory::ArcPath> mine;
    // Collects this ship's arcs, since its file counts what its own flights left out and not what
    // the whole fleet did.
    std::copy_if(thinned.begin(), thinned.end(), std::back_inserter(mine),
                 [&](const vestra::trajectory::ArcPath& p) { return p.ship == f.ship; });
    const auto ship = vestra::trajectory::path_totals(mine);
    ASSERT_GT(ship.left_out(), 0u);
    const std::vector<std::string> lines = rf::split_lines(f.text);
    ASSERT_EQ(lines.size(), ship.kept + 3) << "the header, the rows, the comment and the final line break";
    EXPECT_EQ(lines[lines.size() - 2], "# " + left_out_note(ship));
    // Stops before the comment and the empty last element, so it sees rows alone. Nine commas make
    // the ten columns of the header.
    for (std::size_t k = 1; k + 2 < lines.size(); ++k) ASSERT_EQ(count(lines[k], ","), 9u) << lines[k];
  }
  for (const vestra::report::DumpFile& f : vestra::report::state_dump(whole)) {
    EXPECT_EQ(f.text.find('#'), std::string::npos) << f.name;
  }
}

// The full-size sample is far within the limits: its page is the page of
// every accepted step.
TEST(HtmlReport, TheLargeSamplesPathsAreNotThinned) {
  const rf::GeneratedSample& large = rf::sample({"--scenario", "large"});
  const Document d = vestra::report::examine(
      vestra::report::load_catalogue(large.catalogue().string()), large.solution().string(), Mode::kAll);
  ASSERT_EQ(d.report.ships.size(), 36u);
  const std::vector<vestra::trajectory::ArcPath> paths = vestra::trajectory::arc_paths(d.report.ships);
  // The largest size_t as both limits means that nothing can be thinned, which gives the full set
  // to compare with.
  const std::size_t no_limit = std::numeric_limits<std::size_t>::max();
  const std::vector<vestra::trajectory::ArcPath> every =
      vestra::trajectory::arc_paths(d.report.ships, vestra::trajectory::PathLimits{no_limit, no_limit});
  const auto totals = vestra::trajectory::path_totals(paths);
  EXPECT_EQ(totals.left_out(), 0u);
  EXPECT_EQ(totals.kept, vestra::trajectory::path_totals(every).kept);
  std::size_t most = 0;
  for (const ShipClass& ship : d.report.ships) {
    std::size_t n = 0;
    // Adds up all arcs of one ship, because the limit holds for the ship and not for a single arc.
    for (const auto& p : paths) n += p.ship == ship.id ? p.points.size() : 0;
    most = std::max(most, n);
  }
  // The factors of 5 here and 3 below demand room to spare, so a sample that grows towards the
  // limits fails here before its paths are thinned.
  EXPECT_LT(5 * most, vestra::trajectory::kPathStatesPerShip) << "well within the limit of a ship";
  EXPECT_LT(3 * totals.kept, vestra::trajectory::kPathStatesInAll) << "well within the limit of all";
  const std::string page = vestra::report::html_report(d, paths);
  // The two pages must be equal byte for byte, so the default limits may not change even the order
  // or the rounding of a path.
  EXPECT_EQ(page, vestra::report::html_report(d, every));
  EXPECT_EQ(page.find("left out for size"), std::string::npos);
  EXPECT_NE(page.find(std::to_string(totals.states) + " states at its accepted steps"), std::string::npos);
}

}  // namespace
