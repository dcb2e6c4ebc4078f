/*
 * Verifies stored submissions again and writes the store out as CSV or JSON. Rejudging settles on
 * one catalogue and its digest, puts the new verdicts into a second list beside the untouched old
 * one, ranks both lists, and prints the differences before it writes any verdict. The export ranks
 * the current verdicts the same way and joins ranks to rows by submission id. Both send results to
 * out and messages to err, and return an exit status.
 */
#include "serve/rejudge/rejudge.hpp"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "serve/auth/tokens.hpp"
#include "serve/clock.hpp"
#include "serve/queue/verdict_of.hpp"
#include "serve/rejudge/leaderboard.hpp"
#include "serve/verifier.hpp"

namespace vestra::serve {

namespace {

// Six fixed decimals, so 12.5 reads 12.500000 in both the report and the CSV.
std::string kg(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", x);
  return buf;
}

// The team's rank when this submission is its ranked one; 0 otherwise.
std::map<std::int64_t, int> ranks(const std::vector<Standing>& board) {
  // Only ranked submissions get an entry; the lookups further down turn a missing id into 0.
  std::map<std::int64_t, int> out;
  for (const Standing& s : board) out[s.submission.id] = s.rank;
  return out;
}

// Gives for example: valid (score 12.500000 kg, 3 ships, rank 2). An invalid verdict shows its
// message in place of the word valid.
std::string describe(const Verdict& v, int rank) {
  std::string out = v.valid ? "valid" : v.message;
  out += " (score " + kg(v.mass_kg) + " kg, " + std::to_string(v.ships) + " ships, ";
  out += rank > 0 ? "rank " + std::to_string(rank) : std::string("unranked");
  return out + ")";
}

// Masses are compared exactly, so a difference past the sixth decimal counts as a change although
// kg prints both alike. Ranks are compared by the caller.
bool same_outcome(const Verdict& a, const Verdict& b) {
  return a.valid == b.valid && a.message == b.message && a.mass_kg == b.mass_kg && a.ships == b.ships &&
         a.asteroids == b.asteroids;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A CSV field: quoted, and a text that a spreadsheet would take for a formula
// starts with a quote mark.
std::string csv(const std::string& text) {
  // The mark goes in before the quoting: =1+1 becomes '=1+1, which is then wrapped in double
  // quotes.
  std::string t = text;
  if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@' || t[0] == '\t' || t[0] == '\r'))
    t = "'" + t;
  std::string out = "\"";
  // A double quote inside the text is doubled, so that it does not end the field.
  for (const char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

int rejudge(Store& store, const RejudgeOptions& options, std::ostream& out, std::ostream& err) {
  std::string path;
  std::string sha;
  // A catalogue given by option is hashed here from its own bytes, so a dry run can compare
  // digests without recording it.
  if (!options.catalogue.empty()) {
    const std::optional<std::string> bytes = read_file(options.catalogue);
    if (!bytes) {
      err << "vestra-serve: cannot read the catalogue " << options.catalogue << "\n";
      return 3;
    }
    sha = auth::sha256_hex(*bytes);
    path = options.catalogue;
  } else {
    const std::optional<Catalogue> c = store.catalogue();
    if (!c) {
      err << "vestra-serve: the store has no catalogue\n";
      return 3;
    }
    path = c->path;
    sha = c->sha256;
  }
  std::string error;
  // Loading comes before recording, so a catalogue that the verifier cannot load never enters the
  // store.
  const std::unique_ptr<Verifier> verifier = Verifier::load(path, error);
  if (!verifier) {
    err << "vestra-serve: " << error << "\n";
    return 3;
  }
  if (!options.catalogue.empty() && !options.dry_run) {
    const std::optional<Catalogue> c = store.record_catalogue(options.catalogue, error);
    if (!c) {
      err << "vestra-serve: " << error << "\n";
      return 3;
    }
  }
  const std::vector<Team> teams = store.teams();
  const std::vector<Submission> before = store.submissions(0);
  // Only this copy receives the new verdicts; before keeps the old ones for the report.
  std::vector<Submission> after = before;
  struct Fresh {
    Verdict verdict;
    std::string json;
    std::string html;
  };
  std::map<std::int64_t, Fresh> fresh;
  for (Submission& s : after) {
    if (s.status != kDone || !s.verdict) continue;
    // Both must match to skip: a different version or a different digest alone is enough to verify
    // again.
    if (s.verdict->vestra_version == Verifier::version() && s.verdict->catalogue_sha256 == sha) continue;
    const std::optional<std::string> text = store.file(s.id);
    if (!text) {
      err << "vestra-serve: the stored file of submission " << s.id << " cannot be read: left as it was\n";
      continue;
    }
    const Millis t0 = now_ms();
    Outcome o = verifier->verify(*text, "submission-" + std::to_string(s.id), 0);
    // Starts from the old verdict to keep its submission id. The row id is reset because the new
    // verdict is appended as a row of its own.
    Verdict v = *s.verdict;
    v.id = 0;
    v.created = now_ms();
    record_outcome(o, v);
    v.solution_sha256 = auth::sha256_hex(*text);
    v.catalogue_sha256 = sha;
    // Milliseconds to seconds: 1500 ms from t0 to the new created time gives 1.5.
    v.elapsed_seconds = static_cast<double>(v.created - t0) / 1000.0;
    s.verdict = v;
    fresh[s.id] = Fresh{v, std::move(o.json), std::move(o.html)};
  }
  // A rank depends on the other teams too, so both boards are computed over the full lists.
  const std::map<std::int64_t, int> old_rank = ranks(leaderboard(before, teams));
  const std::map<std::int64_t, int> new_rank = ranks(leaderboard(after, teams));
  const auto rank_in = [](const std::map<std::int64_t, int>& m, std::int64_t id) {
    const auto it = m.find(id);
    return it == m.end() ? 0 : it->second;
  };
  int changed = 0;
  for (std::size_t k = 0; k < before.size(); ++k) {
    // A submission that was not verified again is passed over, even when its rank moved because
    // another one's verdict changed.
    const auto it = fresh.find(before[k].id);
    if (it == fresh.end()) continue;
    const int r0 = rank_in(old_rank, before[k].id);
    const int r1 = rank_in(new_rank, before[k].id);
    // The old verdict can be dereferenced: an id is in fresh only if its submission had a verdict.
    if (same_outcome(*before[k].verdict, it->second.verdict) && r0 == r1) continue;
    ++changed;
    out << "submission " << before[k].id << " (team " << before[k].team_name << "): "
        << describe(*before[k].verdict, r0) << " -> " << describe(it->second.verdict, r1) << "\n";
  }
  if (!options.dry_run) {
    // Goes in ascending submission id, since fresh is an ordered map.
    for (const auto& [id, f] : fresh) store.commit_verdict(f.verdict, f.json, f.html);
  }
  out << "rejudge: " << fresh.size() << " submissions verified again, " << changed << " changed"
      << (options.dry_run ? " (dry run: nothing written)" : "") << "\n";
  return 0;
}

int export_store(Store& store, const std::string& format, std::ostream& out, std::ostream& err) {
  const std::vector<Submission> all = store.submissions(0);
  const std::vector<Standing> board = leaderboard(all, store.teams());
  const std::map<std::int64_t, int> rank = ranks(board);
  const auto rank_of = [&](std::int64_t id) {
    const auto it = rank.find(id);
    return it == rank.end() ? 0 : it->second;
  };
  if (format == "csv") {
    out << "id,team,received_at,sha256,bytes,status,attempts,error,valid,code,message,mass_kg,ships,asteroids,rank,"
           "vestra_version,source_revision,catalogue_sha256,kernel,elapsed_seconds\n";
    for (const Submission& s : all) {
      out << s.id << "," << csv(s.team_name) << "," << iso8601(s.received) << "," << s.sha256 << "," << s.bytes
          << "," << s.status << "," << s.attempts << "," << csv(s.error) << ",";
      if (s.verdict) {
        const Verdict& v = *s.verdict;
        out << (v.valid ? "true" : "false") << "," << csv(v.code) << "," << csv(v.message) << "," << kg(v.mass_kg)
            << "," << v.ships << "," << v.asteroids << "," << rank_of(s.id) << "," << csv(v.vestra_version) << ","
            << csv(v.source_revision) << "," << v.catalogue_sha256 << "," << v.kernel << "," << v.elapsed_seconds;
      } else {
        // Keeps the columns aligned without a verdict: six empty fields from valid to asteroids,
        // rank 0, then five empty fields from vestra_version to elapsed_seconds.
        out << ",,,,,,0,,,,,";
      }
      out << "\n";
    }
    return 0;
  }
  // An unknown format ends here with status 2, before anything is written to out.
  if (format != "json") {
    err << "vestra-serve: --format is csv or json\n";
    return 2;
  }
  using nlohmann::json;
  json rows = json::array();
  for (const Standing& s : board)
    rows.push_back({{"rank", s.rank},
                    {"team", s.submission.team_name},
                    {"submission", s.submission.id},
                    {"received_at", iso8601(s.submission.received)},
                    {"mass_kg", s.submission.verdict->mass_kg},
                    {"ships", s.submission.verdict->ships}});
  json subs = json::array();
  for (const Submission& s : all) {
    json j{{"id", s.id},         {"team", s.team_name},   {"received_at", iso8601(s.received)},
           {"sha256", s.sha256}, {"bytes", s.bytes},      {"status", s.status},
           {"attempts", s.attempts}, {"error", s.error}};
    json verdicts = json::array();
    // Unlike the CSV, which has the current verdict only, this lists the submission's whole
    // history.
    for (const Verdict& v : store.verdicts(s.id))
      verdicts.push_back({{"verified_at", iso8601(v.created)},
                          {"valid", v.valid},
                          {"code", v.code},
                          {"message", v.message},
                          {"mass_kg", v.mass_kg},
                          {"ships", v.ships},
                          {"asteroids", v.asteroids},
                          {"solution_sha256", v.solution_sha256},
                          {"catalogue_sha256", v.catalogue_sha256},
                          {"vestra_version", v.vestra_version},
                          {"source_revision", v.source_revision},
                          {"kernel", v.kernel},
                          {"elapsed_seconds", v.elapsed_seconds}});
    j["verdicts"] = std::move(verdicts);  // oldest first; the last is the current one
    subs.push_back(std::move(j));
  }
  // The whole document is built in memory and written as one line.
  out << json{{"leaderboard", rows}, {"submissions", subs}}.dump() << "\n";
  return 0;
}

}  // namespace vestra::serve
