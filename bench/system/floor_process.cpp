// The floor as a whole process: started in a folder like vestra-verify, it
// reads and converts both files (bench/common/fast_float_floor.hpp) and prints
// how many numbers it converted and their sum. Timed side by side with
// vestra-verify it is the limit of a whole run (tools/perf/run-large).

#include <cstdio>

#include "../common/fast_float_floor.hpp"

int main() {
  vestra::bench::FloorSums sums;
  if (!vestra::bench::fast_float_floor("VESTRA_Asteroids_Data.txt", "Result.txt", sums)) {
    std::fputs("floor_process: cannot open VESTRA_Asteroids_Data.txt or Result.txt\n", stderr);
    return 1;
  }
  std::printf("%lld numbers, sum %.17g\n", static_cast<long long>(sums.numbers), sums.sum);
  return 0;
}
