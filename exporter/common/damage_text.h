// What a damage report of the cache index says to the user, in the user's
// language (platform/translation.h).
#ifndef ZEVRO_EXPORTER_COMMON_DAMAGE_TEXT_H_
#define ZEVRO_EXPORTER_COMMON_DAMAGE_TEXT_H_

#include <string>

#include "cacheindex/hash_file.h"

namespace zevro::exporter {

// One line without its line end: where the damage is, what is wrong and
// what was not read because of it.
std::string DamageText(const cacheindex::Damage& damage);

// The line on standard error, with its line end, for a damage of the cache
// index at `index_path`: "zevexport: PATH: " and the text above.
std::string DamageLine(const std::string& index_path, const cacheindex::Damage& damage);

// The line on standard error when the cache index `index_path` is missing.
std::string NoIndexLine(const std::string& index_path);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_DAMAGE_TEXT_H_
