/*
 * Computes decimal rates and verdict words: 5,000,000 bytes in 0.5 s is 10 MB/s.
 */
#include "bench/harness/figures.h"

namespace zevro::bench {

double GBps(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e9; }

double MBps(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace zevro::bench
