#pragma once
// Mining bookkeeping across ships.

#include <vector>

#include "model/records.hpp"

// Records every rendezvous per asteroid, judges each pair and gathers the
// counted collections. Returns false after printing one message.
bool CheckVisitDm(const std::vector<ShipClass>& ships, int num_ships,
                  std::vector<DmStructAsteroid>& table, std::vector<StoreDmStruct>& store);

// Judges an asteroid record that has just received its second rendezvous:
// 1 valid and counted, -1 valid but not counted, 0 after printing a message.
int check_DmStructAsteroid(DmStructAsteroid& rec);
