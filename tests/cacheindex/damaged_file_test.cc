// Damaged cache indexes: each gives the records it can and reports the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cacheindex/hash_file.h"
#include "tests/cacheindex/cacheindex_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::cacheindex {
namespace {

using Pairs = std::map<std::string, std::string>;

constexpr size_t kPage = 4096;

uint16_t Get16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}
void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
void PutBig32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}
uint32_t GetBig32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Header field offsets.
constexpr size_t kBucketSizeField = 12;
constexpr size_t kBucketShiftField = 16;
constexpr size_t kMaxBucketField = 40;
constexpr size_t kHeaderPagesField = 60;
constexpr size_t kSparesField = 68;

// The page an overflow address names, worked out from the header here.
uint64_t PageOf(const std::string& bytes, uint16_t address) {
  const int split = address >> 11;
  const int64_t bucket = (int64_t{1} << split) - 1;
  int64_t page = bucket + GetBig32(bytes, kHeaderPagesField);
  if (bucket > 0)
    page +=
        static_cast<int32_t>(GetBig32(bytes, kSparesField + 4 * static_cast<size_t>(split - 1)));
  return static_cast<uint64_t>(page + (address & 0x7FF));
}

// The overflow address a page's last entry links to, if it has one.
std::optional<uint16_t> LinkOf(const std::string& bytes, uint64_t page) {
  const size_t base = page * kPage;
  const uint16_t n = Get16(bytes, base);
  if (n < 2 || n % 2 != 0 || (n + 3u) * 2 > kPage || Get16(bytes, base + 2 * n) != 0) {
    return std::nullopt;
  }
  return Get16(bytes, base + 2 * (n - 1u));
}

struct Placed {
  std::string key;
  std::string data;
  PairLocation where;
};

class PlaceCollector final : public HashFileVisitor {
 public:
  void OnPair(std::string_view key, std::string_view data, const PairLocation& where) override {
    pairs.push_back({std::string(key), std::string(data), where});
  }
  void OnDamage(const Damage& d) override { damage.push_back(d); }
  std::vector<Placed> pairs;
  std::vector<Damage> damage;
};

std::vector<Placed> PairsInOrder(const std::string& bytes) {
  MemorySource source(bytes);
  HashFileReader reader(source);
  PlaceCollector collector;
  if (reader.ReadHeader(nullptr, collector)) reader.ReadLivePairs(collector, false);
  return collector.pairs;
}

// A bucket page W with pairs, whose link leads to an overflow page X with
// pairs of its own at the end of the chain.
struct TwoPageChain {
  uint64_t first;   // W
  uint64_t second;  // X
  uint64_t bucket;
};

// The page of a bucket, worked out from the header here.
uint64_t BucketPageOf(const std::string& bytes, uint64_t bucket) {
  int split = 0;
  while ((uint64_t{1} << split) < bucket + 1) ++split;
  int64_t page = static_cast<int64_t>(bucket + GetBig32(bytes, kHeaderPagesField));
  if (bucket > 0) {
    page +=
        static_cast<int32_t>(GetBig32(bytes, kSparesField + 4 * static_cast<size_t>(split - 1)));
  }
  return static_cast<uint64_t>(page);
}

// `amid_buckets`: W lies between the pages of the buckets before and after
// its own, so that it is read in one window with them.
std::optional<TwoPageChain> FindTwoPageChain(const std::string& bytes,
                                             const std::vector<Placed>& pairs,
                                             bool amid_buckets = false) {
  std::map<uint64_t, uint64_t> bucket_of;
  for (const Placed& p : pairs) bucket_of[p.where.page] = p.where.bucket;
  for (uint64_t w = 1; w < bytes.size() / kPage; ++w) {
    const std::optional<uint16_t> link = LinkOf(bytes, w);
    if (!link || bucket_of.count(w) == 0) continue;
    const uint64_t bucket = bucket_of[w];
    if (amid_buckets &&
        (bucket == 0 || BucketPageOf(bytes, bucket) != w ||
         BucketPageOf(bytes, bucket - 1) != w - 1 || BucketPageOf(bytes, bucket + 1) != w + 1)) {
      continue;
    }
    const uint64_t x = PageOf(bytes, *link);
    if (x < bytes.size() / kPage && !LinkOf(bytes, x) && bucket_of.count(x) != 0) {
      return TwoPageChain{w, x, bucket_of[w]};
    }
  }
  return std::nullopt;
}

// An overflow address that names `page`.
uint16_t AddressOf(const std::string& bytes, uint64_t page) {
  for (int split = 31; split >= 0; --split) {
    const uint64_t base = PageOf(bytes, static_cast<uint16_t>(split << 11));
    if (base < page && page - base <= 0x7FF) {
      return static_cast<uint16_t>(split << 11 | static_cast<int>(page - base));
    }
  }
  ADD_FAILURE() << "no address for page " << page;
  return 0;
}

// Makes the last entry of `page`, a link, name `address`.
void SetLink(std::string& bytes, uint64_t page, uint16_t address) {
  const size_t n = Get16(bytes, page * kPage);
  Put16(bytes, page * kPage + 2 * (n - 1), address);
}

// The pairs of `pairs` without those of `bucket` that come after its last
// pair on `page` (or, when `from_page` is set, from its first pair there).
Pairs WithoutRestOfChain(const std::vector<Placed>& pairs, uint64_t bucket, uint64_t page,
                         bool from_page) {
  size_t cut = pairs.size();
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].where.bucket != bucket || pairs[i].where.page != page) continue;
    if (from_page) {
      cut = i;
      break;
    }
    cut = i + 1;
  }
  Pairs kept;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].where.bucket == bucket && i >= cut) continue;
    kept.emplace(pairs[i].key, pairs[i].data);
  }
  return kept;
}

// The bytes of a string, but every read that asks for a byte of one page
// fails, as on a bad sector.
class BadPageSource final : public ByteSource {
 public:
  BadPageSource(std::string_view bytes, uint64_t bad_page) : memory_(bytes), bad_page_(bad_page) {}
  uint64_t Size() override { return memory_.Size(); }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (offset < (bad_page_ + 1) * kPage && offset + n > bad_page_ * kPage) return -1;
    return memory_.ReadAt(offset, buffer, n);
  }

 private:
  MemorySource memory_;
  uint64_t bad_page_;
};

class DamagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    dbcache::UsedCacheOptions options;
    options.records = 2500;
    options.big = 0;  // the library's reading of a cut big pair is undefined
    options.cached_files = false;
    std::string error;
    ASSERT_TRUE(dbcache::WriteUsedCache(dir_.path(), options, &error)) << error;
    path_ = dir_.path() + "/fat.db";
    bytes_ = ReadFile(path_);
    intact_ = dbcache::LibraryPairs(path_);
    ASSERT_EQ(ReaderPairs(bytes_), intact_);
  }

  // What the library itself returns for `bytes`.
  Pairs LibraryPairsOf(const std::string& bytes) {
    std::ofstream(path_ + ".changed", std::ios::binary) << bytes;
    return dbcache::LibraryPairs(path_ + ".changed");
  }

  TempDir dir_;
  std::string path_;
  std::string bytes_;
  Pairs intact_;
};

TEST_F(DamagedFileTest, TruncatedFile) {
  const uint64_t pages = bytes_.size() / kPage;
  for (uint64_t keep : {pages / 2, pages - 1, uint64_t{2}}) {
    SCOPED_TRACE(keep);
    // Cut at a page boundary: the library reads the missing pages as empty,
    // and so gives the same pairs.
    const std::string cut = bytes_.substr(0, keep * kPage);
    std::vector<Damage> damage;
    const Pairs read = ReaderPairs(cut, &damage);
    EXPECT_EQ(read, LibraryPairsOf(cut));
    EXPECT_LT(read.size(), intact_.size());
    EXPECT_FALSE(damage.empty());
    for (const Damage& d : damage) {
      EXPECT_TRUE(d.kind == DamageKind::kBucketsPastEnd || d.kind == DamageKind::kPagePastEnd)
          << static_cast<int>(d.kind);
      if (d.kind == DamageKind::kPagePastEnd) {
        EXPECT_GE(d.page, keep);
        EXPECT_LT(d.from_page, keep);
      }
    }
    // Cut inside a page: that page is reported and the rest is the same.
    std::vector<Damage> mid_damage;
    EXPECT_EQ(ReaderPairs(bytes_.substr(0, keep * kPage + 100), &mid_damage), read);
    const std::vector<DamageKind> kinds = KindsOf(mid_damage);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), DamageKind::kPageCut), 1);
  }
}

TEST_F(DamagedFileTest, HeaderWithWrongSizes) {
  struct Case {
    const char* name;
    size_t field;
    uint32_t value;
    std::vector<DamageKind> damage;
  };
  const Case cases[] = {
      {"bucket size not a power of two", kBucketSizeField, 3000, {DamageKind::kBucketSize}},
      {"bucket size larger than any", kBucketSizeField, 1u << 20, {DamageKind::kBucketSize}},
      {"header pages 0", kHeaderPagesField, 0, {DamageKind::kHeaderPages}},
      {"header pages past the file", kHeaderPagesField, 1u << 30, {DamageKind::kHeaderPages}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = bytes_;
    PutBig32(changed, c.field, c.value);
    std::vector<Damage> damage;
    EXPECT_EQ(ReaderPairs(changed, &damage), intact_);
    EXPECT_EQ(KindsOf(damage), c.damage);
  }
  // Bucket size and its log2 both wrong: the usual 4096 is taken.
  std::string both = bytes_;
  PutBig32(both, kBucketSizeField, 0);
  PutBig32(both, kBucketShiftField, 99);
  std::vector<Damage> damage;
  EXPECT_EQ(ReaderPairs(both, &damage), intact_);
  ASSERT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kBucketSize});
  EXPECT_EQ(damage[0].used, 4096u);

  // More buckets than the file holds: every real pair is still read, and
  // the buckets past the end are reported in one line.
  std::string many = bytes_;
  PutBig32(many, kMaxBucketField, 0x7FFFFFFF);
  damage.clear();
  const Pairs read = ReaderPairs(many, &damage);
  for (const auto& [key, data] : intact_) EXPECT_EQ(read.at(key), data);
  ASSERT_FALSE(damage.empty());
  EXPECT_EQ(damage.back().kind, DamageKind::kBucketsPastEnd);
  EXPECT_EQ(damage.back().last_bucket, 0x7FFFFFFFu);
}

// A header that claims fewer buckets than the pages hold: the bucket pages
// past its count are read as such, so every pair is read, the count is
// reported once, and the recovery of stale records finds what it finds in
// the intact file, no live record among them.
TEST_F(DamagedFileTest, HeaderThatClaimsTooFewBuckets) {
  const int32_t highest = static_cast<int32_t>(GetBig32(bytes_, kMaxBucketField));
  ASSERT_GT(highest, 8);
  const ReadResult intact = ReadAll(bytes_, true);
  ASSERT_FALSE(intact.stale.empty());
  std::set<uint64_t> intact_stale;
  for (const ReadRecord& r : intact.stale) intact_stale.insert(r.where.offset);
  for (const int32_t claim : {0, -1, -7, highest / 2, highest - 1}) {
    SCOPED_TRACE(claim);
    std::string changed = bytes_;
    PutBig32(changed, kMaxBucketField, static_cast<uint32_t>(claim));
    std::vector<Damage> damage;
    EXPECT_EQ(ReaderPairs(changed, &damage), intact_);
    ASSERT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kBucketCount});
    EXPECT_EQ(damage[0].stored, claim);
    EXPECT_EQ(damage[0].used, static_cast<uint64_t>(highest) + 1);
    const ReadResult read = ReadAll(changed, true);
    EXPECT_EQ(read.live.size(), intact.live.size());
    std::set<uint64_t> stale;
    for (const ReadRecord& r : read.stale) stale.insert(r.where.offset);
    EXPECT_EQ(stale, intact_stale);
  }

  // A bucket page past the claim whose table is broken is left out, and the
  // pages after it are still read.
  const std::vector<Placed> pairs = PairsInOrder(bytes_);
  const uint64_t broken_bucket = static_cast<uint64_t>(highest) / 2 + 1;
  const uint64_t broken_page = BucketPageOf(bytes_, broken_bucket);
  std::string broken = bytes_;
  PutBig32(broken, kMaxBucketField, static_cast<uint32_t>(highest / 2));
  Put16(broken, broken_page * kPage, 0xFFFF);
  std::vector<Damage> damage;
  EXPECT_EQ(ReaderPairs(broken, &damage),
            WithoutRestOfChain(pairs, broken_bucket, broken_page, true));
  ASSERT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kBucketCount});
  EXPECT_EQ(damage[0].used, static_cast<uint64_t>(highest) + 1);
}

TEST_F(DamagedFileTest, HeaderThatNamesNoHashFile) {
  struct Case {
    const char* name;
    std::string bytes;
    DamageKind damage;
  };
  std::string magic = bytes_;
  PutBig32(magic, 0, 0x12345678);
  std::string version = bytes_;
  PutBig32(version, 4, 3);
  const Case cases[] = {
      {"wrong magic", magic, DamageKind::kNotAHashFile},
      {"version 3", version, DamageKind::kNotAHashFile},
      {"shorter than the header", bytes_.substr(0, 100), DamageKind::kHeaderCut},
      {"empty", "", DamageKind::kHeaderCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = ReadAll(c.bytes, true);
    EXPECT_FALSE(result.summary.readable);
    EXPECT_TRUE(result.live.empty());
    EXPECT_TRUE(result.stale.empty());
    EXPECT_EQ(KindsOf(result.damage), std::vector<DamageKind>{c.damage});
  }
}

TEST_F(DamagedFileTest, HeaderInOtherByteOrders) {
  // A header written little-endian, as a port that never swapped it would.
  std::string little = bytes_;
  for (size_t at = 0; at < 68 + 4 * 32; at += 4) {
    std::swap(little[at], little[at + 3]);
    std::swap(little[at + 1], little[at + 2]);
  }
  for (size_t at = 196; at < 260; at += 2) std::swap(little[at], little[at + 1]);
  std::vector<Damage> damage;
  EXPECT_EQ(ReaderPairs(little, &damage), intact_);
  EXPECT_TRUE(damage.empty());

  // An unknown page byte order: the pages are read little-endian.
  std::string order = bytes_;
  PutBig32(order, 8, 999);
  damage.clear();
  EXPECT_EQ(ReaderPairs(order, &damage), intact_);
  EXPECT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kByteOrder});
}

TEST_F(DamagedFileTest, LoopInAnOverflowChain) {
  const std::vector<Placed> pairs = PairsInOrder(bytes_);
  const std::optional<TwoPageChain> chain = FindTwoPageChain(bytes_, pairs);
  ASSERT_TRUE(chain);
  // W links to itself instead of to X.
  std::string changed = bytes_;
  SetLink(changed, chain->first, AddressOf(changed, chain->first));
  std::vector<Damage> damage;
  EXPECT_EQ(ReaderPairs(changed, &damage),
            WithoutRestOfChain(pairs, chain->bucket, chain->first, false));
  ASSERT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kPageSeen});
  EXPECT_EQ(damage[0].page, chain->first);
  EXPECT_EQ(damage[0].from_page, chain->first);
  EXPECT_EQ(damage[0].bucket, chain->bucket);

  // X made to link back to W: every page is read once, nothing is lost.
  std::string back = bytes_;
  const size_t x = chain->second * kPage;
  const uint16_t n = Get16(back, x);
  const uint16_t free_bytes = Get16(back, x + 2 * (n + 1u));
  const uint16_t lowest = Get16(back, x + 2 * (n + 2u));
  ASSERT_GE(free_bytes, 4);
  Put16(back, x, static_cast<uint16_t>(n + 2));
  Put16(back, x + 2 * (n + 1u), AddressOf(back, chain->first));
  Put16(back, x + 2 * (n + 2u), 0);
  Put16(back, x + 2 * (n + 3u), static_cast<uint16_t>(free_bytes - 4));
  Put16(back, x + 2 * (n + 4u), lowest);
  damage.clear();
  EXPECT_EQ(ReaderPairs(back, &damage), intact_);
  ASSERT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kPageSeen});
  EXPECT_EQ(damage[0].page, chain->first);
  EXPECT_EQ(damage[0].from_page, chain->second);
}

TEST_F(DamagedFileTest, LinkPastTheEnd) {
  const std::vector<Placed> pairs = PairsInOrder(bytes_);
  const std::optional<TwoPageChain> chain = FindTwoPageChain(bytes_, pairs);
  ASSERT_TRUE(chain);
  std::string changed = bytes_;
  SetLink(changed, chain->first, 0xFFFF);
  std::vector<Damage> damage;
  EXPECT_EQ(ReaderPairs(changed, &damage),
            WithoutRestOfChain(pairs, chain->bucket, chain->first, false));
  ASSERT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kPagePastEnd});
  EXPECT_EQ(damage[0].from_page, chain->first);
  EXPECT_GE(damage[0].page, changed.size() / kPage);

  // Address 0 names the page of bucket 0, read before.
  std::string header = bytes_;
  SetLink(header, chain->first, 0);
  damage.clear();
  EXPECT_EQ(ReaderPairs(header, &damage),
            WithoutRestOfChain(pairs, chain->bucket, chain->first, false));
  EXPECT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kPageSeen});
}

TEST_F(DamagedFileTest, PageWithABrokenOffsetTable) {
  const std::vector<Placed> pairs = PairsInOrder(bytes_);
  const std::optional<TwoPageChain> chain = FindTwoPageChain(bytes_, pairs);
  ASSERT_TRUE(chain);

  // A count that does not fit the page: X's pairs are lost, every other
  // chain is read.
  std::string count = bytes_;
  Put16(count, chain->second * kPage, 0xFFFF);
  std::vector<Damage> damage;
  EXPECT_EQ(ReaderPairs(count, &damage),
            WithoutRestOfChain(pairs, chain->bucket, chain->second, true));
  EXPECT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kPageTable});
  EXPECT_EQ(damage[0].page, chain->second);

  // W's first key offset below its data offset: W's pairs are lost, and
  // its link still leads on to X.
  std::string order = bytes_;
  Put16(order, chain->first * kPage + 2, 2);
  damage.clear();
  Pairs expected = intact_;
  for (const Placed& p : pairs) {
    if (p.where.page == chain->first) expected.erase(p.key);
  }
  EXPECT_EQ(ReaderPairs(order, &damage), expected);
  EXPECT_EQ(KindsOf(damage), std::vector<DamageKind>{DamageKind::kPageTable});
  EXPECT_EQ(damage[0].page, chain->first);
}

// A page that cannot be read loses the rest of its chain and nothing else,
// also when it is read in one window with the pages around it, and the
// recovery of stale records still reads every other page.
TEST_F(DamagedFileTest, PageThatCannotBeRead) {
  const std::vector<Placed> pairs = PairsInOrder(bytes_);
  const std::optional<TwoPageChain> chain = FindTwoPageChain(bytes_, pairs, true);
  ASSERT_TRUE(chain);
  const ReadResult intact = ReadAll(bytes_, true);
  ASSERT_FALSE(intact.stale.empty());
  for (const uint64_t bad : {chain->first, chain->second}) {
    SCOPED_TRACE(bad);
    BadPageSource source(bytes_, bad);
    HashFileReader reader(source);
    PlaceCollector collector;
    ASSERT_TRUE(reader.ReadHeader(nullptr, collector));
    reader.ReadLivePairs(collector, false);
    Pairs read;
    for (const Placed& p : collector.pairs) read.emplace(p.key, p.data);
    EXPECT_EQ(read, WithoutRestOfChain(pairs, chain->bucket, bad, true));
    ASSERT_EQ(KindsOf(collector.damage), std::vector<DamageKind>{DamageKind::kPageReadFailed});
    EXPECT_EQ(collector.damage[0].page, bad);

    const ReadResult stale = ReadFrom(source, true);
    std::set<uint64_t> found;
    for (const ReadRecord& r : stale.stale) {
      EXPECT_NE(r.where.page, bad);
      found.insert(r.where.offset);
    }
    for (const ReadRecord& r : intact.stale) {
      if (r.where.page != bad) {
        EXPECT_EQ(found.count(r.where.offset), 1u) << r.where.offset;
      }
    }
  }
}

}  // namespace
}  // namespace zevro::cacheindex
