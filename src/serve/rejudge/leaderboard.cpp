/*
 * Turns submissions into a ranking: one pass keeps each enabled team's best valid submission, then
 * these are sorted and numbered from 1. ranks_before() decides both steps, so the entry kept for a
 * team is the one that would rank highest.
 */
#include "serve/rejudge/leaderboard.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace vestra::serve {

// Both submissions must have a verdict. The id settles a full tie, so two different submissions
// never share a place.
bool ranks_before(const Submission& a, const Submission& b) {
  const Verdict& x = *a.verdict;
  const Verdict& y = *b.verdict;
  if (x.mass_kg != y.mass_kg) return x.mass_kg > y.mass_kg;
  if (x.ships != y.ships) return x.ships < y.ships;
  if (a.received != b.received) return a.received < b.received;
  return a.id < b.id;
}

std::vector<Standing> leaderboard(const std::vector<Submission>& submissions, const std::vector<Team>& teams,
                                  std::optional<Millis> freeze) {
  std::set<std::int64_t> disabled;
  for (const Team& t : teams)
    if (t.disabled) disabled.insert(t.id);
  std::map<std::int64_t, const Submission*> best;
  for (const Submission& s : submissions) {
    if (s.status != kDone || !s.verdict || !s.verdict->valid || disabled.count(s.team)) continue;
    // A submission received exactly at the freeze is left out.
    if (freeze && s.received >= *freeze) continue;
    const Submission*& b = best[s.team];
    if (b == nullptr || ranks_before(s, *b)) b = &s;
  }
  std::vector<Standing> out;
  for (const auto& [team, s] : best) out.push_back({0, *s});
  std::sort(out.begin(), out.end(),
            [](const Standing& a, const Standing& b) { return ranks_before(a.submission, b.submission); });
  for (std::size_t k = 0; k < out.size(); ++k) out[k].rank = static_cast<int>(k + 1);
  return out;
}

}  // namespace vestra::serve
