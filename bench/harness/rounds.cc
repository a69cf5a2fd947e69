/*
 * Runs measurements in interleaved rounds and reduces each one's samples to a median.
 */
#include "bench/harness/rounds.h"

#include <algorithm>

namespace zevro::bench {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  // Sorted 1, 2, 4, 10 has middle 2 and gives (2 + 4) / 2 = 3; sorted 1, 2, 4 gives the element at
  // index 1, which is 2.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<std::vector<std::vector<double>>> RunRounds(
    uint64_t rounds, const std::vector<Measurement>& measurements) {
  std::vector<std::vector<double>> seconds(measurements.size());
  for (uint64_t round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < measurements.size(); ++i) {
      const std::optional<double> run = measurements[i]();
      // One failure discards all rounds, so every returned list has exactly `rounds` samples.
      if (!run) return std::nullopt;
      seconds[i].push_back(*run);
    }
  }
  return seconds;
}

std::optional<std::vector<double>> MediansOfRounds(uint64_t rounds,
                                                   const std::vector<Measurement>& measurements) {
  const auto runs = RunRounds(rounds, measurements);
  if (!runs) return std::nullopt;
  std::vector<double> medians;
  // Keeps the order of `measurements`, so callers can pick medians by position.
  for (const std::vector<double>& one : *runs) medians.push_back(Median(one));
  return medians;
}

}  // namespace zevro::bench
