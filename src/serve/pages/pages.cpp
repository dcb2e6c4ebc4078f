/*
 * Builds whole HTML pages as strings. A page function puts together a body, escaping outside text
 * as it goes, and hands it to page(), which adds the head, the inline style and the navigation.
 * The style text is shared: page() inserts it and content_security_policy() hashes it. Nothing
 * here reads the store; the pages show what the caller passes.
 */
#include "serve/pages/pages.hpp"

#include <cstdio>

#include "serve/auth/tokens.hpp"
#include "serve/clock.hpp"

namespace vestra::serve::pages {

namespace {

// The browser hashes the exact bytes between the style tags and compares them with the digest in
// the policy. Adding even a space around this text in page() alone would make it refuse the style.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:2em auto;max-width:60em;color:#222}"
    "table{border-collapse:collapse;width:100%}th,td{border-bottom:1px solid #ccc;padding:.3em .5em;text-align:left}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}.valid{color:#060}.invalid{color:#a00}"
    ".error{color:#a60}nav a{margin-right:1em}form{margin:1em 0}.msg{background:#ffd;padding:.5em}";

// Title and competition are escaped here, so callers pass them raw; body goes in as markup, so
// callers must have escaped any text within it. With refresh the browser loads the page again
// after 2 s.
std::string page(const std::string& competition, const std::string& title, const std::string& body,
                 bool refresh = false) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  if (refresh) out += "<meta http-equiv=\"refresh\" content=\"2\">";
  out += "<title>" + escape(title) + " — " + escape(competition) + "</title><style>" + std::string(kStyle) +
         "</style></head><body><nav><a href=\"/\">Leaderboard</a><a href=\"/team\">Team</a></nav>";
  out += "<h1>" + escape(title) + "</h1>" + body + "</body></html>\n";
  return out;
}

std::string number(double x, const char* format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

// The error status is looked at first, since it needs no verdict. A verdict on a submission that
// is not done is not shown: the cell stays empty.
std::string verdict_cell(const Submission& s) {
  if (s.status == kError) return "<td class=\"error\">error: " + escape(s.error) + "</td>";
  if (!s.verdict || s.status != kDone) return "<td></td>";
  if (s.verdict->valid) return "<td class=\"valid\">valid</td>";
  return "<td class=\"invalid\">" + escape(s.verdict->message) + "</td>";
}

// The resource mass a submission scores: none for an invalid one, whatever
// the verifier had counted before the rule it broke.
std::string mass_cell(const Submission& s) {
  // Empty stands for no finished verdict, an error included, as opposed to "none" for an invalid
  // one.
  if (!s.verdict || s.status != kDone) return std::string();
  return s.verdict->valid ? number(s.verdict->mass_kg, "%.6f") : std::string("none");
}

}  // namespace

// Built at the first call and then shared by reference. With default-src 'none', a new kind of
// content, such as a script or a font, would need its own entry here.
const std::string& content_security_policy() {
  static const std::string csp = "default-src 'none'; style-src 'sha256-" + auth::base64(auth::sha256_raw(kStyle)) +
                                 "'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";
  return csp;
}

// Replacements go straight to out and are not read again, so the ampersand they bring is not
// escaped twice. Both kinds of quote are covered, so the result can also stand inside a quoted
// attribute.
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // A NUL character is not allowed in HTML, so the replacement character stands in for it.
      case '\0': out += "&#xFFFD;"; break;
      default: out += c;
    }
  }
  return out;
}

// Rows keep the order and ranks given; neither the sort nor the freeze is applied here. Every
// standing must carry a verdict, as it is read without a check; leaderboard() takes in just
// submissions that have one.
std::string leaderboard_page(const std::string& competition, const std::vector<Standing>& standings,
                             std::optional<Millis> freeze, bool frozen_view) {
  std::string body;
  if (freeze && frozen_view) body += "<p>The leaderboard is frozen at " + escape(iso8601(*freeze)) + ".</p>";
  body += "<table id=\"leaderboard\"><thead><tr><th>Rank</th><th>Team</th><th>Resource mass (kg)</th><th>Ships</th>"
          "<th>Submission</th><th>Received</th></tr></thead><tbody>";
  for (const Standing& s : standings) {
    const Submission& b = s.submission;
    body += "<tr><td class=\"n\">" + std::to_string(s.rank) + "</td><td class=\"team\">" + escape(b.team_name) +
            "</td><td class=\"n\">" + number(b.verdict->mass_kg, "%.6f") + "</td><td class=\"n\">" +
            std::to_string(b.verdict->ships) + "</td><td class=\"n\">" + std::to_string(b.id) + "</td><td>" +
            escape(iso8601(b.received)) + "</td></tr>";
  }
  body += "</tbody></table><p>Each team's best valid submission ranks: the larger resource mass first; at equal mass "
          "the fewer ships; then the earlier submission.</p>";
  return page(competition, "Leaderboard", body);
}

std::string sign_in_page(const std::string& competition, const std::string& message) {
  std::string body;
  if (!message.empty()) body += "<p class=\"msg\">" + escape(message) + "</p>";
  body += "<form method=\"post\" action=\"/login\"><label>Team token <input type=\"password\" name=\"token\" "
          "id=\"token\" autocomplete=\"off\" required></label> <button type=\"submit\" id=\"sign-in\">Sign in</button>"
          "</form>";
  return page(competition, "Sign in", body);
}

std::string team_page(const std::string& competition, const Team& team, const std::vector<Submission>& submissions,
                      const std::string& message) {
  bool waiting = false;
  std::string rows;
  // Walks backwards, so the last submission in the list comes first on the page. One queued or
  // running row is enough to set waiting, which keeps the whole page reloading.
  for (auto it = submissions.rbegin(); it != submissions.rend(); ++it) {
    const Submission& s = *it;
    waiting = waiting || s.status == kQueued || s.status == kRunning;
    rows += "<tr id=\"submission-" + std::to_string(s.id) + "\"><td class=\"n\"><a href=\"/submissions/" +
            std::to_string(s.id) + "\">" + std::to_string(s.id) + "</a></td><td>" + escape(iso8601(s.received)) +
            "</td><td class=\"status\">" + escape(s.status) + "</td>" + verdict_cell(s) + "<td class=\"n mass\">" +
            mass_cell(s) + "</td><td class=\"n\">" + std::to_string(s.bytes) +
            "</td><td><a href=\"/api/v1/submissions/" + std::to_string(s.id) + "/file\">file</a></td></tr>";
  }
  std::string body;
  if (!message.empty()) body += "<p class=\"msg\">" + escape(message) + "</p>";
  body += "<form method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\"><label>Solution file "
          "<input type=\"file\" name=\"file\" id=\"file\" required></label> <button type=\"submit\" id=\"upload\">"
          "Upload</button></form>";
  body += "<form method=\"post\" action=\"/logout\"><button type=\"submit\">Sign out</button></form>";
  body += "<table id=\"submissions\"><thead><tr><th>Submission</th><th>Received</th><th>Status</th><th>Verdict</th>"
          "<th>Resource mass (kg)</th><th>Bytes</th><th></th></tr></thead><tbody>" +
          rows + "</tbody></table>";
  // The name is passed raw because page() escapes the title; escaping it here as well would show
  // entities to the reader.
  return page(competition, "Team " + team.name, body, waiting);
}

std::string waiting_page(const std::string& competition, const Submission& s) {
  std::string body = "<p>Submission " + std::to_string(s.id) + " of team " + escape(s.team_name) +
                     ": <span id=\"status\">" + escape(s.status) + "</span>.</p>";
  if (s.status == kError) body += "<p class=\"error\">" + escape(s.error) + "</p>";
  // Just the error status turns the reload off.
  return page(competition, "Submission " + std::to_string(s.id), body, s.status != kError);
}

}  // namespace vestra::serve::pages
