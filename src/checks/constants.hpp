#pragma once
// Limits of the event checks, the mining bookkeeping and the fleet-size rule.
// A value equal to its limit passes.

namespace vestra::checks {

// Two lines of one event (launch, flyby, rendezvous).
inline constexpr double kMaxEventDt = 1e-8;       // day, epoch difference
inline constexpr double kMaxEventDr = 1000.0;     // km, position difference
inline constexpr double kMaxEventDm = 0.001;      // kg, mass difference (launch, Venus and Mars flybys)
inline constexpr double kMaxEventDv = 0.001;      // km/s, velocity difference (rendezvous)

// A line against the ephemeris of its body.
inline constexpr double kMaxBodyDr = 1000.0;      // km
inline constexpr double kMaxBodyDv = 0.001;       // km/s (first launch line, both rendezvous lines)

// Launch (the excess speed limit is mission::kMaxVinf).
inline constexpr double kMaxInitialMass = 3000.0; // kg

// Flyby.
inline constexpr double kMaxVinfMismatch = 0.001; // km/s, | |vinf_in| - |vinf_out| |
inline constexpr double kMinTurnVinf = 0.001;     // km/s, below it the turn is not tested
inline constexpr double kTurnSlack = 1e-30;       // rad, added to the maximum turn angle

inline constexpr double kMuMars = 42828.375214;   // km^3/s^2
inline constexpr double kRminMars = 3689.0;       // km, lowest flyby radius
inline constexpr double kMuEarth = 398600.435436; // km^3/s^2
inline constexpr double kRminEarth = 6678.0;      // km
inline constexpr double kMuVenus = 324858.592;    // km^3/s^2
inline constexpr double kRminVenus = 6351.0;      // km

// Ship level.
inline constexpr double kMaxBalance = 0.001;      // kg, running balance at each unloading
inline constexpr int kMaxMiners = 20;             // miners per ship
inline constexpr double kMinDryMass = 500.0;      // kg, final mass less resources on board

// Mining bookkeeping.
inline constexpr double kMinerMass = 40.0;        // kg, left on the first rendezvous
inline constexpr double kMinerTolerance = 0.001;  // kg, on the miner and on the resource mass
inline constexpr double kMinRendezvousGap = 365.24999999;  // day, between the two rendezvous
inline constexpr double kProductionPerYear = 10.0;         // kg per year of mining
inline constexpr double kDaysPerYear = 365.25;             // day

// Fleet-size rule.
inline constexpr double kFleetFactor = 2.0;       // ships allowed with no resources
inline constexpr double kFleetExponent = 0.004;   // per kg of resources per ship
inline constexpr double kFleetCapFrom = 101.0;    // ships: a value from here on is capped
inline constexpr int kFleetCap = 100;             // ships

}  // namespace vestra::checks
