#pragma once
// The time of one four-double division and one four-double square root on this
// processor (AVX), measured when called (arithmetic_bench.cpp): the best of a
// few timed runs of eight independent chains, so that the divider's throughput
// sets the figure. 0 when the processor has no AVX.

namespace vestra::bench {

double avx_division_ns();
double avx_square_root_ns();

}  // namespace vestra::bench
