// The whole-file checks: ships and their launch lines, and the pairs of event lines.

#include "input/solution_file.hpp"

namespace vestra::input {

namespace {

using msg::Id;

// The pairing of one kind of event line: an even count, then each pair on two
// adjacent lines (and, for rendezvous, with one asteroid ID). After an odd count
// or a broken pair the later pairs of the kind are not judged: their pairing is
// not known.
bool check_pairs(const SolutionFile& file, const KindList& list, Id odd, Id broken, bool same_id, Recorder& r) {
  if (list.size() % 2 != 0) {
    r.fail(odd);
    return false;
  }
  for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
    const EventLine& a = file.events[list[k]];
    const EventLine& b = file.events[list[k + 1]];
    if (b.line != a.line + 1 || (same_id && b.id != a.id)) {
      r.fail(broken, static_cast<long long>(b.line) + 1);
      return false;
    }
  }
  return true;
}

}  // namespace

bool check_structure(const SolutionFile& file, Recorder& r) {
  const std::size_t before = r.failures();
  if (2 * file.ship_starts.size() != file.launch.size()) {
    // Which launch lines belong to which ship is not known.
    if (!r.fail(Id::ErrorA13)) return false;
  } else {
    for (std::size_t k = 0; k < file.ship_starts.size(); ++k) {
      const int first = file.events[file.launch[2 * k]].line;
      const int second = file.events[file.launch[2 * k + 1]].line;
      if (file.ship_starts[k] != first) {
        if (!r.fail(Id::ErrorA14, static_cast<long long>(first) + 1)) return false;
      } else if (second != file.ship_starts[k] + 1) {
        if (!r.fail(Id::ErrorA15, static_cast<long long>(second) + 1)) return false;
      }
    }
  }
  check_pairs(file, file.venus, Id::ErrorA16, Id::ErrorA17, false, r);
  if (r.stopped()) return false;
  check_pairs(file, file.earth, Id::ErrorA18, Id::ErrorA19, false, r);
  if (r.stopped()) return false;
  check_pairs(file, file.mars, Id::ErrorA20, Id::ErrorA21, false, r);
  if (r.stopped()) return false;
  check_pairs(file, file.rendezvous, Id::ErrorA22, Id::ErrorA23, true, r);
  return r.failures() == before;
}

}  // namespace vestra::input
