// A count given on a tool's command line.
#ifndef ZEVRO_TOOLS_CACHEGEN_DECIMAL_COUNT_H_
#define ZEVRO_TOOLS_CACHEGEN_DECIMAL_COUNT_H_

#include <cstdint>
#include <string_view>

namespace zevro::cachegen {

// True, with `*value` set, when `text` is decimal digits only (not empty)
// that fit 64 bits.
bool ParseDecimalCount(std::string_view text, uint64_t* value);

}  // namespace zevro::cachegen

#endif  // ZEVRO_TOOLS_CACHEGEN_DECIMAL_COUNT_H_
