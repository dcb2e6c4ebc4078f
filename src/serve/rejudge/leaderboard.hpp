#pragma once
// The ranking: each team's best valid submission by its current verdict. A
// larger resource mass ranks higher; at equal mass, fewer ships; then the
// earlier submission (received first), then the lower id. Disabled teams are
// left out. With a freeze time, only submissions received before it count.

#include <optional>
#include <vector>

#include "serve/store/store.hpp"

namespace vestra::serve {

struct Standing {
  int rank = 0;
  Submission submission;  // the team's best
};

// Whether a ranks before b.
bool ranks_before(const Submission& a, const Submission& b);

std::vector<Standing> leaderboard(const std::vector<Submission>& submissions, const std::vector<Team>& teams,
                                  std::optional<Millis> freeze = std::nullopt);

}  // namespace vestra::serve
