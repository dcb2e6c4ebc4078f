#pragma once
// Whether each finding names the kind of line its check reads: a check of
// thrust lines names thrust lines, a check of events names event lines, as the
// solution text shows them (6 fields a thrust line, 10 an event line). Header
// only: the fuzz targets use it too.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/verify.hpp"
#include "model/messages.hpp"

namespace vestra::testing {

enum class LineKind { kOther, kEvent, kThrust };

// The kind of every line of a solution text, line 1 first: by its number of
// fields once the whitespace at its ends is cut, as the reader counts them
// (kOther for any other number, and for a line holding a NUL byte). The line
// is split at tabs, and each piece at spaces; a piece that begins with a space
// (after a tab, then) has the field "ROOT" first.
inline std::vector<LineKind> line_kinds(std::string_view text) {
  std::vector<LineKind> kinds;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!line.empty() && space(line.front())) line.remove_prefix(1);
    while (!line.empty() && space(line.back())) line.remove_suffix(1);
    int fields = 0;
    bool in_field = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == ' ' && i > 0 && line[i - 1] == '\t') ++fields;  // "ROOT"
      const bool blank = c == ' ' || c == '\t';
      if (!blank && !in_field) ++fields;
      in_field = !blank;
    }
    const bool nul = line.find('\0') != std::string_view::npos;
    kinds.push_back(nul            ? LineKind::kOther
                    : fields == 6  ? LineKind::kThrust
                    : fields == 10 ? LineKind::kEvent
                                   : LineKind::kOther);
    if (end == text.size()) return kinds;
    start = end + 1;
  }
}

// The kind of line the numbers of a finding with this message name; kOther
// where they may name either kind, or something else than a line.
inline LineKind named_kind(msg::Id id) {
  using msg::Id;
  switch (id) {
    case Id::Error401:
    case Id::ErrorA03_first:
    case Id::ErrorA04:
    case Id::ErrorA05:
    case Id::ErrorA06:
    case Id::ErrorA07:
    case Id::ErrorA08:
    case Id::Error003:
    case Id::Error004:
      return LineKind::kThrust;
    case Id::Error005:
    case Id::Error806:
    case Id::Error501: case Id::Error502: case Id::Error503: case Id::Error504:
    case Id::Error505: case Id::Error506: case Id::Error507:
    case Id::Error601: case Id::Error602: case Id::Error603: case Id::Error604:
    case Id::Error605: case Id::Error607:
    case Id::Error701: case Id::Error702: case Id::Error703: case Id::Error704: case Id::Error705:
    case Id::Error801: case Id::Error802: case Id::Error803: case Id::Error804: case Id::Error805:
    case Id::Error204: case Id::Error201: case Id::Error202: case Id::Error203:
      return LineKind::kEvent;
    default:
      return LineKind::kOther;
  }
}

// The first finding of report whose line (or second line, for a step between
// two thrust lines) is not of the kind its check reads, described; empty when
// every finding names its kind of line.
inline std::string misplaced_finding(const Report& report, std::string_view text) {
  const std::vector<LineKind> kinds = line_kinds(text);
  const auto kind_of = [&kinds](long long line) {
    return line >= 1 && static_cast<std::size_t>(line) <= kinds.size() ? kinds[static_cast<std::size_t>(line - 1)]
                                                                          : LineKind::kOther;
  };
  for (const Finding& f : report.findings) {
    const LineKind want = named_kind(f.id);
    if (want == LineKind::kOther) continue;
    const bool two = f.id == msg::Id::ErrorA07 || f.id == msg::Id::ErrorA08;
    if (kind_of(f.line) != want || (two && kind_of(f.line2) != want)) {
      return std::string(f.code()) + " of ship " + std::to_string(f.ship) + " names line " + std::to_string(f.line) +
             (two ? " and line " + std::to_string(f.line2) : std::string()) + ", not " +
             (want == LineKind::kThrust ? "a thrust line" : "an event line");
    }
  }
  return {};
}

}  // namespace vestra::testing
