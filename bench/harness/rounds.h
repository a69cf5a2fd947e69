// Timing and the rounds of a benchmark: every kind of measurement is taken
// once per round, in turn, so that a busy spell of the machine falls on all
// of them alike, and each figure is the median over the rounds.
#ifndef ZEVRO_BENCH_HARNESS_ROUNDS_H_
#define ZEVRO_BENCH_HARNESS_ROUNDS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zevro::bench {

using TimePoint = std::chrono::steady_clock::time_point;

inline TimePoint Now() { return std::chrono::steady_clock::now(); }

// Seconds from `start` to now.
inline double SecondsSince(TimePoint start) {
  return std::chrono::duration<double>(Now() - start).count();
}

// The median of `values` (not empty).
double Median(std::vector<double> values);

// One kind of measurement: its seconds, or nothing when it failed.
using Measurement = std::function<std::optional<double>()>;

// Runs `rounds` rounds of `measurements`, each once per round in the order
// given. The seconds of every run, by measurement and then by round, or
// nothing as soon as one run fails.
std::optional<std::vector<std::vector<double>>> RunRounds(
    uint64_t rounds, const std::vector<Measurement>& measurements);

// RunRounds, then the median of each measurement's runs.
std::optional<std::vector<double>> MediansOfRounds(uint64_t rounds,
                                                   const std::vector<Measurement>& measurements);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_HARNESS_ROUNDS_H_
