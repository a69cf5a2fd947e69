#include "tools/dbcache/db185.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zevro::dbcache {
namespace {

using db185::DB;
using db185::DBT;

// Where Debian puts the library, tried in this order.
constexpr const char* kLibraryPaths[] = {"/lib/x86_64-linux-gnu/libdb1.so.2", "/lib/libdb1.so.2"};

// glibc fills each new block with the complement of this byte: 0xBE.
constexpr int kAllocationPerturb = 0x41;

// The read cache: the file's size and a few pages more, at most 1 GiB.
constexpr uintmax_t kReadCacheSlack = 65536;
constexpr uintmax_t kMaxReadCache = uintmax_t{1} << 30;

using DbOpenFunction = DB* (*)(const char*, int, int, db185::DBTYPE, const void*);

struct Library {
  DbOpenFunction dbopen = nullptr;
  std::string error;
};

const Library& TheLibrary() {
  static const Library library = [] {
    Library loaded;
    std::string tried;
    for (const char* path : kLibraryPaths) {
      void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) {
        if (!tried.empty()) tried += ", ";
        tried += path;
        continue;
      }
      // Kept loaded for the life of the process.
      loaded.dbopen = reinterpret_cast<DbOpenFunction>(::dlsym(handle, "dbopen"));
      if (loaded.dbopen != nullptr) return loaded;
      loaded.error = std::string(path) + " has no dbopen";
      return loaded;
    }
    loaded.error = "libdb1.so.2 (Debian package libdb1-compat) not found in " + tried;
    return loaded;
  }();
  return library;
}

DBT MakeDbt(std::string_view bytes) { return DBT{const_cast<char*>(bytes.data()), bytes.size()}; }

std::string_view View(const DBT& dbt) {
  return std::string_view(static_cast<const char*>(dbt.data), dbt.size);
}

// The handle must be what the declarations say: the hash type first, and
// every function this file calls present.
bool LooksLikeHashHandle(const DB* db) {
  return db->type == db185::DB_HASH && db->close != nullptr && db->del != nullptr &&
         db->get != nullptr && db->put != nullptr && db->seq != nullptr;
}

}  // namespace

// The library keeps the buffers of the last big pair it read or wrote past
// close: a leak checker in a sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdb1.so.2\n"; }

bool LibraryAvailable(std::string* message) {
  const Library& library = TheLibrary();
  if (message != nullptr) *message = library.error;
  return library.dbopen != nullptr;
}

HashFile::HashFile(DB* db, bool writing) : db_(db), writing_(writing) {}

HashFile::~HashFile() { Close(); }

std::unique_ptr<HashFile> HashFile::Create(const std::string& path, const HashOptions& options,
                                           std::string* error) {
  const Library& library = TheLibrary();
  if (library.dbopen == nullptr) {
    if (error != nullptr) *error = library.error;
    return nullptr;
  }
  db185::HASHINFO info{};
  info.bsize = options.bucket_size;
  info.lorder = options.byte_order;
  ::mallopt(M_PERTURB, kAllocationPerturb);
  DB* db = library.dbopen(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644, db185::DB_HASH, &info);
  if (db == nullptr || !LooksLikeHashHandle(db)) {
    const int saved = errno;
    ::mallopt(M_PERTURB, 0);
    if (error != nullptr) {
      *error = db == nullptr ? "dbopen " + path + ": " + std::strerror(saved)
                             : "the library's handle does not have the declared layout";
    }
    return nullptr;
  }
  return std::unique_ptr<HashFile>(new HashFile(db, true));
}

std::unique_ptr<HashFile> HashFile::OpenReadOnly(const std::string& path, std::string* error) {
  const Library& library = TheLibrary();
  if (library.dbopen == nullptr) {
    if (error != nullptr) *error = library.error;
    return nullptr;
  }
  // A page cache that holds the whole file: the library's reading of a big
  // pair fails (EINVAL) when its collection of the pair's pages evicts one
  // of them, which a long overflow chain does with the default cache.
  std::error_code size_error;
  const uintmax_t size = std::filesystem::file_size(path, size_error);
  db185::HASHINFO info{};
  info.cachesize = static_cast<unsigned>(
      std::clamp<uintmax_t>(size_error ? 0 : size + kReadCacheSlack, 0, kMaxReadCache));
  DB* db = library.dbopen(path.c_str(), O_RDONLY, 0, db185::DB_HASH, &info);
  if (db == nullptr || !LooksLikeHashHandle(db)) {
    if (error != nullptr) {
      *error = db == nullptr ? "dbopen " + path + ": " + std::strerror(errno)
                             : "the library's handle does not have the declared layout";
    }
    return nullptr;
  }
  return std::unique_ptr<HashFile>(new HashFile(db, false));
}

bool HashFile::Put(std::string_view key, std::string_view data) {
  if (db_ == nullptr) return false;
  DBT k = MakeDbt(key);
  DBT d = MakeDbt(data);
  return db_->put(db_, &k, &d, 0) == 0;
}

bool HashFile::Delete(std::string_view key) {
  if (db_ == nullptr) return false;
  DBT k = MakeDbt(key);
  return db_->del(db_, &k, 0) == 0;
}

std::optional<std::string> HashFile::Get(std::string_view key) {
  if (db_ == nullptr) return std::nullopt;
  DBT k = MakeDbt(key);
  DBT d{nullptr, 0};
  if (db_->get(db_, &k, &d, 0) != 0) return std::nullopt;
  return std::string(View(d));
}

bool HashFile::ForEach(
    const std::function<void(std::string_view key, std::string_view data)>& visit) {
  if (db_ == nullptr) return false;
  DBT k{nullptr, 0};
  DBT d{nullptr, 0};
  for (unsigned flag = db185::R_FIRST;; flag = db185::R_NEXT) {
    const int status = db_->seq(db_, &k, &d, flag);
    if (status == 1) return true;  // no more pairs
    if (status != 0) return false;
    visit(View(k), View(d));
  }
}

bool HashFile::Close() {
  if (db_ == nullptr) return false;
  const bool ok = db_->close(db_) == 0;
  db_ = nullptr;
  if (writing_) ::mallopt(M_PERTURB, 0);
  return ok;
}

}  // namespace zevro::dbcache
