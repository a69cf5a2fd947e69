// zevexport list on two threads against the same listing on one: over
// caches the real library wrote, every byte of standard output and error
// and the exit status are the same; and a listing whose output fails ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "exporter/common/exit_status.h"
#include "exporter/common/progress.h"
#include "exporter/list/list_command.h"
#include "exporter/list/listing_pipeline.h"
#include "platform/env.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

// What a listing gave: its status, standard output and error.
using Listed = RunResult;

// The whole of what `file` holds.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string bytes;
  char block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  return bytes;
}

// RunList in this process, standard output and error each to a file of its
// own, or both to one (in `out`) with `one_stream`.
Listed List(ListOptions options, bool one_thread, bool terminal = false, bool one_stream = false) {
  options.one_thread = one_thread;
  std::FILE* out = std::tmpfile();
  std::FILE* err = one_stream ? out : std::tmpfile();
  ExportContext context;
  context.env = &PosixEnv();
  context.out = out;
  context.err = err;
  context.err_is_terminal = terminal;
  Listed listed;
  listed.status = RunList(options, context);
  listed.out = Contents(out);
  std::fclose(out);
  if (!one_stream) {
    listed.err = Contents(err);
    std::fclose(err);
  }
  return listed;
}

class ListThreadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string message;
    if (!dbcache::LibraryAvailable(&message)) return;
    dir_ = new TempDir;
    std::string error;
    dbcache::UsedCacheOptions used;
    used.records = 3000;
    ASSERT_TRUE(dbcache::WriteUsedCache(dir_->path() + "/used", used, &error)) << error;
    dbcache::UsedCacheOptions version5;
    version5.records = 400;
    version5.version = 5;
    ASSERT_TRUE(dbcache::WriteUsedCache(dir_->path() + "/version5", version5, &error)) << error;
    dbcache::UsedCacheOptions large;
    large.records = 10000;
    large.cached_files = false;
    ASSERT_TRUE(dbcache::WriteUsedCache(dir_->path() + "/large", large, &error)) << error;

    // The used cache with damage here and there: a bucket page that links
    // to itself, a page whose offset table is garbage, the end cut off.
    fs::copy(dir_->path() + "/used", dir_->path() + "/damaged", fs::copy_options::recursive);
    std::string bytes = ReadFile(dir_->path() + "/used/fat.db");
    ASSERT_GT(bytes.size(), 40u * 4096);
    bytes.replace(4096, 6, std::string("\2\0\0\0\0\0", 6));
    bytes.replace(20 * 4096, 8, std::string("\377\177\1\0\377\377\7\0", 8));
    bytes.resize(bytes.size() - 5000);
    std::ofstream(dir_->path() + "/damaged/fat.db", std::ios::binary | std::ios::trunc) << bytes;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ZEVRO_SKIP_WITHOUT_DB185(); }

  static ListOptions Options(const std::string& cache, RowFormat format, bool stale) {
    ListOptions options;
    options.cache_directory = dir_->path() + "/" + cache;
    options.format = format;
    options.stale = stale;
    return options;
  }

  static TempDir* dir_;
};

TempDir* ListThreadsTest::dir_ = nullptr;

void ExpectSame(const Listed& one, const Listed& two) {
  EXPECT_EQ(one.status, two.status);
  EXPECT_TRUE(one.out == two.out) << "standard output differs";
  EXPECT_EQ(one.err, two.err);
}

TEST_F(ListThreadsTest, TwoThreadsWriteTheBytesOfOne) {
  struct Case {
    const char* cache;
    int status;
  };
  const Case caches[] = {{"used", kExitOk}, {"version5", kExitOk}, {"damaged", kExitDamaged}};
  for (const Case& c : caches) {
    for (const RowFormat format : {RowFormat::kCsv, RowFormat::kJson, RowFormat::kTsv}) {
      for (const bool stale : {false, true}) {
        SCOPED_TRACE(std::string(c.cache) + " format " + std::to_string(int(format)) +
                     (stale ? " --stale" : ""));
        const ListOptions options = Options(c.cache, format, stale);
        const Listed one = List(options, true);
        const Listed two = List(options, false);
        EXPECT_EQ(one.status, c.status);
        EXPECT_GT(one.out.size(), 10000u);
        EXPECT_EQ(one.err.empty(), c.status == kExitOk) << one.err;
        ExpectSame(one, two);
      }
    }
  }
}

TEST_F(ListThreadsTest, DamageLinesComeWhereTheyCameOnOneStream) {
  // Standard output and error into one file: the damage lines fall between
  // the pieces of output in the same places.
  for (const bool stale : {false, true}) {
    const ListOptions options = Options("damaged", RowFormat::kCsv, stale);
    const Listed one = List(options, true, false, true);
    const Listed two = List(options, false, false, true);
    EXPECT_EQ(one.status, kExitDamaged);
    EXPECT_NE(one.out.find("zevexport: "), std::string::npos);
    ExpectSame(one, two);
  }
}

TEST_F(ListThreadsTest, ProgressOnATerminalIsTheSame) {
  ASSERT_GE(fs::file_size(dir_->path() + "/large/fat.db"), kProgressMinBytes);
  for (const bool stale : {false, true}) {
    const ListOptions options = Options("large", RowFormat::kCsv, stale);
    const Listed one = List(options, true, true);
    const Listed two = List(options, false, true);
    EXPECT_EQ(one.status, kExitOk);
    EXPECT_NE(one.err.find("of the pages read"), std::string::npos);
    ExpectSame(one, two);
  }
}

TEST_F(ListThreadsTest, OutputThatFailsEndsTheListing) {
  for (const bool one_thread : {true, false}) {
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(std::string(one_thread ? "one thread" : "two threads") +
                   (stale ? " --stale" : ""));
      ListOptions options = Options("large", RowFormat::kCsv, stale);
      options.one_thread = one_thread;
      std::FILE* full = std::fopen("/dev/full", "w");
      ASSERT_NE(full, nullptr);
      std::FILE* err = std::tmpfile();
      ExportContext context;
      context.env = &PosixEnv();
      context.out = full;
      context.err = err;
      EXPECT_EQ(RunList(options, context), kExitDamaged);
      EXPECT_EQ(Contents(err), "zevexport: file error: standard output\n");
      std::fclose(full);
      std::fclose(err);

      // Once the first write has failed the reading ends: the progress on a
      // terminal (shown for this index, as a listing that goes on shows it)
      // never gets to the end of the index.
      full = std::fopen("/dev/full", "w");
      ASSERT_NE(full, nullptr);
      err = std::tmpfile();
      context.out = full;
      context.err = err;
      context.err_is_terminal = true;
      EXPECT_EQ(RunList(options, context), kExitDamaged);
      const std::string progress = Contents(err);
      EXPECT_EQ(progress.find(" 50% "), std::string::npos) << progress;
      EXPECT_EQ(progress.find("100% "), std::string::npos) << progress;
      std::fclose(full);
      std::fclose(err);
    }
  }
}

// Counts what it gets; stops, or throws, after `most` records.
class StoppingVisitor final : public ListingVisitor {
 public:
  StoppingVisitor(uint64_t most, bool throws) : most_(most), throws_(throws) {}
  void OnRecord(const ListedRecord& /*listed*/) override { Count(); }
  bool OnRecordView(const ListedRecordView& /*listed*/) override {
    Count();
    return true;
  }
  void OnDamage(const cacheindex::Damage& /*damage*/) override {}
  bool Stopped() override { return records_ >= most_; }
  uint64_t records() const { return records_; }

 private:
  void Count() {
    ++records_;
    if (throws_ && records_ == most_) throw std::runtime_error("visitor failed");
  }
  uint64_t most_;
  bool throws_;
  uint64_t records_ = 0;
};

TEST_F(ListThreadsTest, AStoppedVisitorStopsTheReading) {
  const std::string cache = dir_->path() + "/large";
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "--stale" : "live only");
    cacheindex::ReadOptions read;
    read.stale = stale;
    StoppingVisitor all(~uint64_t{0}, false);
    const ListingResult whole = ListCacheOnTwoThreads(PosixEnv(), cache, read, all);
    EXPECT_FALSE(whole.summary.stopped);
    ASSERT_EQ(all.records(), whole.summary.live + whole.summary.stale);

    StoppingVisitor ten(10, false);
    const ListingResult two = ListCacheOnTwoThreads(PosixEnv(), cache, read, ten);
    EXPECT_EQ(ten.records(), 10u);
    EXPECT_TRUE(two.summary.stopped);
    // The reading ran ahead by the batches in flight at most.
    EXPECT_LT(two.summary.live, whole.summary.live);
    EXPECT_EQ(two.summary.stale, 0u);

    StoppingVisitor ten_alone(10, false);
    const ListingResult one = ListCache(PosixEnv(), cache, read, ten_alone);
    EXPECT_EQ(ten_alone.records(), 10u);
    EXPECT_TRUE(one.summary.stopped);
    EXPECT_EQ(one.summary.live, 10u);
  }
}

TEST_F(ListThreadsTest, AVisitorThatThrowsEndsBothThreads) {
  StoppingVisitor throws(10, true);
  EXPECT_THROW(ListCacheOnTwoThreads(PosixEnv(), dir_->path() + "/large", {}, throws),
               std::runtime_error);
  EXPECT_EQ(throws.records(), 10u);
}

}  // namespace
}  // namespace zevro::exporter
