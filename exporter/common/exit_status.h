// The exit statuses of zevexport, as the scanner's where they meet.
#ifndef ZEVRO_EXPORTER_COMMON_EXIT_STATUS_H_
#define ZEVRO_EXPORTER_COMMON_EXIT_STATUS_H_

namespace zevro::exporter {

inline constexpr int kExitOk = 0;            // everything was read and written
inline constexpr int kExitNoCacheIndex = 1;  // there is no (readable) cache index
inline constexpr int kExitDamaged = 2;       // read partly, or the output failed
inline constexpr int kExitNoMatch = 3;       // zevexport search: no page holds the words
inline constexpr int kExitUsage = 64;        // the command line is wrong
// A run stopped through its job hook (job_hook.h), as by an interrupt.
inline constexpr int kExitCancelled = 130;

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_EXIT_STATUS_H_
