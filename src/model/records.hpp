#pragma once
// The ship records (vestra/ships.hpp), also by their names alone for the code
// outside namespace vestra.

#include <vestra/ships.hpp>

#include "model/constants.hpp"

static_assert(vestra::kMissionStartMjd == vestra::mission::kStartMjd);

using vestra::BurningArc;
using vestra::DmStructAsteroid;
using vestra::DmStructShip;
using vestra::FlybyClass;
using vestra::LaunchClass;
using vestra::ShipClass;
using vestra::StateStruct;
using vestra::StoreDmStruct;
using vestra::ThrustLines;
using vestra::VisitClass;
