// vestra-verify-literal: the verifier with its literal paths forced (the burn
// dynamics with the window scan of the interpolation, RK::RKF78 with its literal
// stage sums, one arc at a time). The end-to-end support runs it beside
// vestra-verify on every case and expects the same output, status and score file.

#include "driver/driver.hpp"

int main(int argc, char** argv) {
  vestra::detail::VerifyInternals options;
  options.dynamics = &vestra::trajectory::kLiteralDynamics;
  options.side_by_side = false;
  return vestra::run_verifier(argc, argv, options);
}
