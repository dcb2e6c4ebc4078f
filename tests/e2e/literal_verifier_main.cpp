// vestra-verify-literal: the verifier with its literal paths forced (the burn
// dynamics with the window scan of the interpolation, RK::RKF78 with its literal
// stage sums). The end-to-end support runs it beside vestra-verify on every case
// and expects the same output, status and score file.

#include "driver/driver.hpp"
#include "trajectory/reintegration.hpp"

int main(int argc, char** argv) {
  vestra::use_literal_paths(true);
  return vestra::run_verifier(argc, argv);
}
