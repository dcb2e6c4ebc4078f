#pragma once
// The event, ship, mining and fleet entry points that print their message and
// end the run, on t_eles_asteroids (legacy/asteroid_table.hpp). Each check of a
// record prints its one message and returns false on failure; the record is the
// one the check was a member of.

#include <vector>

#include "model/records.hpp"

// ---- the launch ----
bool check_2lines_trm(LaunchClass& launch);
bool check_initialmass(LaunchClass& launch);
bool check_vinf(LaunchClass& launch);
bool check_rv_ifequal2Earth(LaunchClass& launch);
// The four above in order, up to the first that fails.
bool check_launchevent(LaunchClass& launch);

// ---- a flyby ----
bool check_2lines_trm(FlybyClass& flyby);
bool check_r_ifequal2Star(FlybyClass& flyby);
bool check_flyby(FlybyClass& flyby);
bool check_flybyevent(FlybyClass& flyby);

// ---- a rendezvous ----
bool check_2lines_trv(VisitClass& visit);
bool check_rv_ifequal2asteroid(VisitClass& visit);
bool check_visitevent(VisitClass& visit);

// ---- a ship ----
bool check_all(ShipClass& ship);
bool check_dm(ShipClass& ship);
void calculate_time_of_LRE(ShipClass& ship);
bool calculate_check_num_miners(ShipClass& ship);
bool check_final_mass(ShipClass& ship);

// ---- mining and the fleet ----
// Records every rendezvous per asteroid, judges each pair and gathers the
// counted collections. Returns false after printing one message.
bool CheckVisitDm(const std::vector<ShipClass>& ships, int num_ships, std::vector<DmStructAsteroid>& table,
                  std::vector<StoreDmStruct>& store);

// Judges an asteroid record that has just received its second rendezvous:
// 1 valid and counted, -1 valid but not counted, 0 after printing a message.
int check_DmStructAsteroid(DmStructAsteroid& rec);

// Sums the counted masses into total_mass, then applies the fleet-size rule;
// a violation prints Error301 and ends the run with status 3.
bool Test_MotherShipNum(int num_ships, const std::vector<StoreDmStruct>& store, double& total_mass);

// Writes ./ScoreData.txt; a file that cannot be written prints the ErrorA00
// score-file line and ends the run with status 0.
bool Output_Solution(const std::vector<StoreDmStruct>& store);
