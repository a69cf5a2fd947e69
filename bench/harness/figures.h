// How a benchmark prints its figures: rates and verdicts on its targets.
#ifndef ZEVRO_BENCH_HARNESS_FIGURES_H_
#define ZEVRO_BENCH_HARNESS_FIGURES_H_

#include <cstdint>

namespace zevro::bench {

// `bytes` over `seconds` in GB/s and in MB/s (10^9 and 10^6 bytes).
double GBps(uint64_t bytes, double seconds);
double MBps(uint64_t bytes, double seconds);

// "met" or "NOT met".
const char* Verdict(bool met);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_HARNESS_FIGURES_H_
