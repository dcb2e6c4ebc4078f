// The ranking of the leaderboard: the resource mass, then fewer ships, then the
// earlier submission; invalid, unfinished and disabled teams' submissions are
// not ranked; a freeze keeps what was received before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/rejudge/leaderboard.hpp"

namespace {

using namespace vestra::serve;

// The verdict is filled in even for an invalid or a running submission. Leaving those out must
// then rest on the valid flag and the status, not on a missing verdict.
Submission make(std::int64_t id, std::int64_t team, Millis received, double mass, int ships, bool valid = true,
                const char* status = kDone) {
  Submission s;
  s.id = id;
  s.team = team;
  s.team_name = "team" + std::to_string(team);
  s.received = received;
  s.status = status;
  Verdict v;
  v.valid = valid;
  v.mass_kg = mass;
  v.ships = ships;
  s.verdict = v;
  return s;
}

// Keeps the board's order, so a comparison checks both the sequence of the rows and the rank
// written in each.
std::vector<std::pair<int, std::int64_t>> ranked(const std::vector<Standing>& board) {
  std::vector<std::pair<int, std::int64_t>> out;
  for (const Standing& s : board) out.emplace_back(s.rank, s.submission.id);
  return out;
}

const std::vector<Team> kTeams = {{1, "team1", false, 0}, {2, "team2", false, 0}, {3, "team3", false, 0}};

TEST(Leaderboard, RanksEachTeamsBestByMassThenShipsThenTheEarlierSubmission) {
  struct Case {
    const char* what;
    std::vector<Submission> submissions;
    std::vector<std::pair<int, std::int64_t>> expected;  // (rank, submission)
  };
  // Each winner would lose under a wrong rule. In the first case 9 kg with 3 ships beats 5 kg with
  // 1, so mass outweighs ships; in the third, submission 2 wins by its time, 20 against 30,
  // despite its higher ID. The 99 kg entries would lead if they were counted, and leaving them out
  // gives rank 1 to the next team without a gap.
  const std::vector<Case> cases = {
      {"more mass first", {make(1, 1, 10, 5.0, 1), make(2, 2, 20, 9.0, 3)}, {{1, 2}, {2, 1}}},
      {"equal mass: fewer ships", {make(1, 1, 10, 9.0, 3), make(2, 2, 20, 9.0, 2)}, {{1, 2}, {2, 1}}},
      {"equal score: earlier", {make(1, 1, 30, 9.0, 2), make(2, 2, 20, 9.0, 2)}, {{1, 2}, {2, 1}}},
      {"a team's best alone", {make(1, 1, 10, 5.0, 1), make(2, 1, 20, 7.0, 1), make(3, 1, 30, 6.0, 1)}, {{1, 2}}},
      {"a team's equal best: its earlier", {make(4, 1, 40, 7.0, 1), make(2, 1, 20, 7.0, 1)}, {{1, 2}}},
      {"invalid and unfinished are not ranked",
       {make(1, 1, 10, 99.0, 1, false), make(2, 2, 20, 99.0, 1, true, kRunning), make(3, 3, 30, 1.0, 1)},
       {{1, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ranked(leaderboard(c.submissions, kTeams)), c.expected) << c.what;
}

TEST(Leaderboard, LeavesOutDisabledTeamsAndWhatCameAfterTheFreeze) {
  const std::vector<Submission> s = {make(1, 1, 10, 5.0, 1), make(2, 2, 20, 9.0, 1), make(3, 3, 30, 20.0, 1)};
  // A copy, because the second check needs all three teams enabled.
  std::vector<Team> teams = kTeams;
  teams[1].disabled = true;
  EXPECT_EQ(ranked(leaderboard(s, teams)), (std::vector<std::pair<int, std::int64_t>>{{1, 3}, {2, 1}}));
  // Submission 3 was received at exactly 30 and is left out, so the freeze time itself is already
  // too late.
  EXPECT_EQ(ranked(leaderboard(s, kTeams, Millis{30})), (std::vector<std::pair<int, std::int64_t>>{{1, 2}, {2, 1}}));
}

}  // namespace
