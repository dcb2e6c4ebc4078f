/*
 * Draws the progress line in place by returning to the start of the row with "\r" and overwriting
 * it. drawn_, the width last written, links update() and clear(): it tells how much to blank, and
 * 0 means nothing is on the screen.
 */
#include "cli/progress.hpp"

#include <cmath>
#include <cstdio>

namespace vestra::cli {

Progress::Progress(std::ostream& err, std::size_t total, bool shown)
    : err_(err), total_(total), shown_(shown && total > kProgressAbove), start_(std::chrono::steady_clock::now()) {}

std::string Progress::line(std::size_t done, std::size_t total, double seconds) {
  std::string s = "vestra-report: " + std::to_string(done) + "/" + std::to_string(total) + " solutions";
  // Without a finished solution or elapsed time there is no rate to divide by. Otherwise 12 of 63
  // in 3 s gives 4.0/s, and 51 / 4 = 12.75 is shown as 13 s left.
  if (done == 0 || !(seconds > 0.0)) return s;
  const double rate = static_cast<double>(done) / seconds;
  char buf[64];
  std::snprintf(buf, sizeof buf, rate >= 10.0 ? ", %.0f/s" : ", %.1f/s", rate);
  s += buf;
  const double left = static_cast<double>(total - done) / rate;
  if (done < total && std::isfinite(left)) {
    if (left < 90.0) {
      std::snprintf(buf, sizeof buf, ", %.0f s left", std::ceil(left));
    } else {
      std::snprintf(buf, sizeof buf, ", %.0f min left", std::ceil(left / 60.0));
    }
    s += buf;
  }
  return s;
}

void Progress::update(std::size_t done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first and the final line are exempt from the limit.
  if (done < total_ && drawn_ > 0 && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  const std::string s = line(done, total_, std::chrono::duration<double>(now - start_).count());
  // Written over the line before, padded over what is left of it.
  std::string text = "\r" + s;
  if (s.size() < drawn_) text += std::string(drawn_ - s.size(), ' ');
  err_ << text << std::flush;
  drawn_ = s.size();
}

void Progress::clear() {
  if (drawn_ == 0) return;
  err_ << "\r" << std::string(drawn_, ' ') << "\r" << std::flush;
  drawn_ = 0;
}

}  // namespace vestra::cli
