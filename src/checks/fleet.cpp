// The fleet-size rule and the score file.

#include "checks/fleet.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "checks/constants.hpp"

namespace lim = vestra::checks;

namespace vestra::checks {

int max_mining_ships(double total_mass, int num_ships) {
  const double x = lim::kFleetFactor * std::exp((lim::kFleetExponent * total_mass) / static_cast<double>(num_ships));
  // Compared before the conversion, so that a huge value never overflows the int;
  // a value that is not a number allows no ship at all.
  if (x >= lim::kFleetCapFrom) return lim::kFleetCap;
  if (!(x >= 0.0)) return 0;
  return static_cast<int>(x);  // toward zero
}

double total_resource_mass(const std::vector<StoreDmStruct>& store) {
  double m = 0.0;
  for (const StoreDmStruct& entry : store) m += entry.mass;  // in list order
  return m;
}

bool fleet_rule(int num_ships, double total_mass, Recorder& recorder, long long cause) {
  const int max_ships = max_mining_ships(total_mass, num_ships);
  Finding f = Recorder::bounded(msg::Id::Error301, num_ships, num_ships, max_ships, Unit::kCount, Bound::kAtMost,
                                !(max_ships < num_ships));
  f.line2 = max_ships;
  if (!f.passed) f.caused_by = cause;
  return recorder.record(f);
}

bool lowers_counted_mass(msg::Id id) {
  switch (id) {
    case msg::Id::Error802:
    case msg::Id::Error803:
    case msg::Id::Error804:
    case msg::Id::Error805:
    case msg::Id::Error806: return true;
    default: return false;
  }
}

std::string score_file_text(const std::vector<StoreDmStruct>& store) {
  std::string text = std::to_string(store.size());
  text += '\n';
  char buf[96];
  for (const StoreDmStruct& entry : store) {
    // The same characters as setw(20) for the id and setw(30), precision 17 in
    // the default float format for the mass.
    const int n = std::snprintf(buf, sizeof buf, "%20d%30.17g\n", entry.asteroid_id, entry.mass);
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// The file is written over in place and then cut to its new length, rather
// than emptied first: emptying a file that holds blocks gives them back to the
// file system, which costs more than writing the whole score again.
bool write_score_file(const std::vector<StoreDmStruct>& store, const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  const std::string text = score_file_text(store);
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // Only a regular file has a length to cut (a device such as /dev/null has none).
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    ok = false;
  } else if (S_ISREG(info.st_mode) && ::ftruncate(fd, ok ? static_cast<off_t>(text.size()) : 0) != 0) {
    ok = false;
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace vestra::checks
