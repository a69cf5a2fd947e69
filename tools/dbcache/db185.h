// The 4.4BSD database library, version 1.85 (Debian's libdb1-compat,
// libdb1.so.2), driven through its hash access method. The library is
// loaded at run time with dlopen, so that nothing links it and a build
// without it still works; its types are declared here as its db.h documents
// them, since Debian ships no header. The layout of those declarations is
// checked at run time: an opened handle must report the hash type, and the
// writer of used caches reads every pair back through the library.
//
// The library writes whatever its fresh page buffers held into the unused
// middle of new pages. While a file is open for writing here, the C
// library's allocator fills every new block with the byte 0xBE (the byte
// AddressSanitizer fills new blocks with, so that a sanitizer build writes
// the same bytes), and the same calls give the same file on every run.
#ifndef ZEVRO_TOOLS_DBCACHE_DB185_H_
#define ZEVRO_TOOLS_DBCACHE_DB185_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zevro::dbcache {

// The declarations of the library's db.h that the hash method needs.
namespace db185 {

struct DBT {
  void* data;
  size_t size;
};

enum DBTYPE { DB_BTREE, DB_HASH, DB_RECNO };

struct DB {
  DBTYPE type;
  int (*close)(DB*);
  int (*del)(const DB*, const DBT*, unsigned);
  int (*get)(const DB*, const DBT*, DBT*, unsigned);
  int (*put)(const DB*, DBT*, const DBT*, unsigned);
  int (*seq)(const DB*, DBT*, DBT*, unsigned);
  int (*sync)(const DB*, unsigned);
  void* internal;
};

struct HASHINFO {
  unsigned bsize;                         // bucket (page) size
  unsigned ffactor;                       // fill factor; 0 for the library's choice
  unsigned nelem;                         // expected number of elements; 0 for the default
  unsigned cachesize;                     // bytes of page cache; 0 for the default
  uint32_t (*hash)(const void*, size_t);  // nullptr for the library's own
  int lorder;                             // byte order of the pages: 1234 or 4321
};

inline constexpr unsigned R_FIRST = 3;
inline constexpr unsigned R_NEXT = 7;

}  // namespace db185

// The byte orders the library writes pages in.
inline constexpr int kLittleEndian = 1234;
inline constexpr int kBigEndian = 4321;

// True when libdb1.so.2 can be loaded (from /lib/x86_64-linux-gnu or /lib).
// Otherwise false, and `message` (when given) says why.
bool LibraryAvailable(std::string* message = nullptr);

struct HashOptions {
  unsigned bucket_size = 4096;
  int byte_order = kLittleEndian;
};

// One hash file open through the library.
class HashFile {
 public:
  // Creates `path` anew (truncating an existing file). nullptr, with the
  // reason in `error`, when the library is missing or refuses.
  static std::unique_ptr<HashFile> Create(const std::string& path, const HashOptions& options,
                                          std::string* error);
  // Opens an existing file for reading only, with a page cache as large as
  // the file (up to 1 GiB), so that the library never evicts a page of a
  // big pair while it collects the pair (its default cache of 16 pages
  // fails on long overflow chains).
  static std::unique_ptr<HashFile> OpenReadOnly(const std::string& path, std::string* error);
  // Closes without checking; call Close() to learn whether it worked.
  ~HashFile();

  HashFile(const HashFile&) = delete;
  HashFile& operator=(const HashFile&) = delete;

  // Stores a pair, replacing the one with the same key. False on failure.
  bool Put(std::string_view key, std::string_view data);
  // Removes the pair of `key`. False when there is none or on failure.
  bool Delete(std::string_view key);
  // The data stored under `key`, or nullopt.
  std::optional<std::string> Get(std::string_view key);
  // Calls `visit` for every pair in the library's own order (R_FIRST, then
  // R_NEXT). False when the library reports an error.
  bool ForEach(const std::function<void(std::string_view key, std::string_view data)>& visit);
  // Writes everything out and closes. False on failure. Further calls fail.
  bool Close();

 private:
  HashFile(db185::DB* db, bool writing);

  db185::DB* db_;
  bool writing_;
};

}  // namespace zevro::dbcache

#endif  // ZEVRO_TOOLS_DBCACHE_DB185_H_
