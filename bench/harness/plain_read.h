// The reference that the benchmarks measure against: a plain sequential
// read() of a whole file.
#ifndef ZEVRO_BENCH_HARNESS_PLAIN_READ_H_
#define ZEVRO_BENCH_HARNESS_PLAIN_READ_H_

#include <cstddef>
#include <optional>
#include <string>

namespace zevro::bench {

// Seconds of a plain sequential read() of the whole file in blocks of
// `block_size` bytes, the open and close included; nothing when it fails.
std::optional<double> TimePlainRead(const std::string& path, size_t block_size);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_HARNESS_PLAIN_READ_H_
