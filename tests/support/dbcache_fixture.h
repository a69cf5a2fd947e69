// Helpers for tests of files written through the real database library.
#ifndef ZEVRO_TESTS_SUPPORT_DBCACHE_FIXTURE_H_
#define ZEVRO_TESTS_SUPPORT_DBCACHE_FIXTURE_H_

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tools/dbcache/db185.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::dbcache {

// Skips the calling test, naming the missing package, when libdb1.so.2
// cannot be loaded.
#define ZEVRO_SKIP_WITHOUT_DB185()                                          \
  do {                                                                      \
    std::string zevro_db185_message;                                        \
    if (!::zevro::dbcache::LibraryAvailable(&zevro_db185_message)) {        \
      GTEST_SKIP() << "needs the DB 1.85 library: " << zevro_db185_message; \
    }                                                                       \
  } while (false)

// Key to data of every pair a used cache should hold: its live records and
// its bookkeeping.
std::map<std::string, std::string> ExpectedPairs(const UsedCacheSummary& summary);

// Key to data of every pair the library returns for `path`, read with seq.
// Fails the test when the library reports an error.
std::map<std::string, std::string> LibraryPairs(const std::string& path);

}  // namespace zevro::dbcache

#endif  // ZEVRO_TESTS_SUPPORT_DBCACHE_FIXTURE_H_
