#pragma once
// The service's pages, rendered on the server: the leaderboard, the sign-in
// and team pages with the upload form, and a submission's status page while it
// waits for its verdict (its page is then vestra-report's HTML report). Every
// page is self-contained: its one style sheet is inline and allowed by its
// digest in the Content-Security-Policy, no script runs, nothing is fetched.
// Every text that comes from a team or a submission is escaped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serve/rejudge/leaderboard.hpp"
#include "serve/store/store.hpp"

namespace vestra::serve::pages {

// The Content-Security-Policy of these pages.
const std::string& content_security_policy();

std::string escape(std::string_view text);

std::string leaderboard_page(const std::string& competition, const std::vector<Standing>& standings,
                             std::optional<Millis> freeze, bool frozen_view);
std::string sign_in_page(const std::string& competition, const std::string& message);
std::string team_page(const std::string& competition, const Team& team, const std::vector<Submission>& submissions,
                      const std::string& message);
std::string waiting_page(const std::string& competition, const Submission& submission);

}  // namespace vestra::serve::pages
