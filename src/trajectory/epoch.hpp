#pragma once
// Integration time from epochs.

#include "trajectory/constants.hpp"

namespace vestra::trajectory {

// An epoch in MJD as integration time in TU since MJD 64328. Every epoch that
// meets the integration (start, end and thrust-table epochs) goes through this
// one expression, so that equal epochs give equal times to the bit.
inline double mjd_to_tu(double mjd) {
  return ((mjd - trajectory::kEpochMjd) * trajectory::kSecondsPerDay) / trajectory::kTU;
}

}  // namespace vestra::trajectory
