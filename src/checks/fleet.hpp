#pragma once
// Fleet-size rule and score file.

#include <string>
#include <vector>

#include "model/finding.hpp"
#include "model/records.hpp"

namespace vestra::checks {

// The largest fleet the delivered resources allow: 2 e^(0.004 M / num_ships)
// truncated, at most 100; 0 when that is not a number.
int max_mining_ships(double total_mass, int num_ships);

// The counted masses summed in list order.
double total_resource_mass(const std::vector<StoreDmStruct>& store);

// The fleet-size rule on the total mass: Error301 with the number of ships and
// the largest number allowed. A failure follows from the finding at index
// cause when there is one (see lowers_counted_mass).
bool fleet_rule(int num_ships, double total_mass, Recorder& recorder, long long cause = kNoCause);

// Whether a finding can leave a collection out of the counted mass: a pair of
// rendezvous that breaks a mining rule (802 to 805) is not counted, and an Earth
// event too fast to unload (806) is no unloading, so the collections before it
// may count for no unloading after them. Mended, they can only add mass, and
// more mass allows no fewer ships: the fleet rule passes on the mass counted
// wherever it would pass on the mass mended, and fails only as their
// consequence.
bool lowers_counted_mass(msg::Id id);

// The score file's text: the count line, then per entry the asteroid id
// right-aligned in 20 characters and the mass in 30 with 17 significant digits.
std::string score_file_text(const std::vector<StoreDmStruct>& store);

// Writes the score file to path; false when it cannot be opened, written or
// closed (what it holds is then not to be trusted).
bool write_score_file(const std::vector<StoreDmStruct>& store, const char* path);

}  // namespace vestra::checks
