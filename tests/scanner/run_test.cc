#include "scanner/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fault_env.h"
#include "tests/support/mem_env.h"

namespace zevro {
namespace {

constexpr char kProgram[] = "/prog";
constexpr char kModule[] = "/prog/zevscan";
constexpr char kCache[] = "/data/cache";

std::string Z(std::string_view text) { return std::string(text) + '\0'; }
std::string Length10() { return std::string{10, 0, 0, 0}; }

// A cache of three records: a page with a title, an image, and a record
// whose cached file is gone.
std::string CacheIndex() {
  return std::string(7, '\x01') + Z("M0A.HTM") + Length10() + Z("text/html") +
         Z("http://example.org/") + Z("M0B.GIF") + Length10() + Z("image/gif") +
         Z("http://example.org/b.gif") + Z("M0GONE") + Z("http://example.org/gone") +
         std::string(200, '\x01');
}

struct Outcome {
  int status = -1;
  std::vector<std::string> boxes;
  std::vector<std::string> missing;  // cache indexes told as not found
  std::vector<std::string> failures;
};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.AddDirectory(kProgram);
    env_.AddDirectory("/data");
    env_.AddDirectory(kCache);
    env_.SetFile(std::string(kCache) + "/fat.db", CacheIndex());
    env_.SetFile(std::string(kCache) + "/M0A.HTM",
                 "<html><title>Welkom</title>" + std::string(100, ' '));
    env_.SetFile(std::string(kCache) + "/M0B.GIF", "GIF89a");
    env_.SetFile(marker_, "");
  }

  void Settings(const std::string& text) { env_.SetFile("/prog/zevro.ini", text); }

  Outcome Run(Env& env, std::vector<std::string> args = {"/data"}, bool previous = false,
              size_t piece_size = kPieceSize) {
    Outcome outcome;
    RunSetup setup;
    setup.env = &env;
    setup.reading.piece_size = piece_size;
    setup.module_path = kModule;
    setup.arguments = std::move(args);
    setup.previous_instance = previous;
    setup.message_box = [&](std::string_view text, std::string_view caption, unsigned type) {
      outcome.boxes.push_back(std::string(caption) + "|" + std::string(text) + "|" +
                              std::to_string(type));
    };
    setup.report_failure = [&](const std::string& path) { outcome.failures.push_back(path); };
    setup.report_no_cache_index = [&](const std::string& path) { outcome.missing.push_back(path); };
    outcome.status = RunScanner(setup);
    return outcome;
  }
  Outcome Run(std::vector<std::string> args = {"/data"}, bool previous = false) {
    return Run(env_, std::move(args), previous);
  }

  const std::string& Report() { return env_.File("/prog/result.htm"); }
  const std::string& Index() { return env_.File("/prog/zevro.dat"); }

  MemEnv env_;
  const std::string marker_ = "/prog/zevro.pro";
};

TEST_F(RunTest, DefaultsFromArgumentWriteIndexAndReportAndDeleteMarker) {
  Outcome o = Run();
  EXPECT_EQ(o.status, kExitOk);
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_EQ(Index(), "30 M0A.HTM\r\n72 M0B.GIF\r\n104 M0GONE\r\n");
  EXPECT_NE(Report().find("<A HREF=\"http://example.org/\">"), std::string::npos);
  EXPECT_NE(Report().find("b.gif</A>"), std::string::npos);
  EXPECT_EQ(Report().find("gone"), std::string::npos);
  EXPECT_EQ(Report().find("<B>"), std::string::npos);  // titles off by default
  EXPECT_FALSE(env_.HasFile(marker_));
}

// Names differ only in case: the cache's file system holds them as one.
TEST_F(RunTest, CaseTwinsInTheCacheDirectory) {
  env_.SetFile(std::string(kCache) + "/m0b.gif", "GIF89a");
  env_.SetFile(std::string(kCache) + "/m0a.htm", "");
  EXPECT_EQ(Run().status, kExitOk);
  EXPECT_NE(Report().find("b.gif</A>"), std::string::npos);
  EXPECT_EQ(Report().find("gone"), std::string::npos);
}

// A cache directory that may be searched but not listed: each name is
// asked for on its own, with the same result.
TEST_F(RunTest, UnlistableCacheDirectoryIsAskedNameByName) {
  class NoListing final : public Env {
   public:
    explicit NoListing(MemEnv& base) : base_(base) {}
    std::unique_ptr<ReadableFile> Open(const std::string& p, OpenMode m, Links l) override {
      return base_.Open(p, m, l);
    }
    std::unique_ptr<WritableFile> Create(const std::string& p) override { return base_.Create(p); }
    bool EntryExists(const std::string& p) override { return base_.EntryExists(p); }
    std::optional<std::vector<std::string>> ListDirectory(const std::string&) override {
      return std::nullopt;
    }
    bool Delete(const std::string& p) override { return base_.Delete(p); }
    std::optional<std::string> ReadWholeFile(const std::string& p, size_t max) override {
      return base_.ReadWholeFile(p, max);
    }
    bool ReplaceFile(const std::string& p, std::string_view c) override {
      return base_.ReplaceFile(p, c);
    }
    std::optional<int64_t> ModificationTime(const std::string& p) override {
      return base_.ModificationTime(p);
    }
    LocalDate Today() override { return base_.Today(); }

   private:
    MemEnv& base_;
  } env(env_);
  EXPECT_EQ(Run(env).status, kExitOk);
  EXPECT_NE(Report().find("b.gif</A>"), std::string::npos);
  EXPECT_EQ(Report().find("gone"), std::string::npos);
}

TEST_F(RunTest, SettingsInOddCaseAndOddValues) {
  Settings(
      "; made by hand\r\n[zEVRO]\r\nSHOW LOCAL NAME = 1\r\nshow type=2\r\n"
      "extract title=1abc\r\nCACHE DIRECTORY=/data/cache\r\n");
  Outcome o = Run({});
  EXPECT_EQ(o.status, kExitOk);
  EXPECT_NE(Report().find("<PRE> Lokale Naam &#09;Adres   <HR>\r\n"), std::string::npos);
  EXPECT_NE(Report().find("<B>Welkom</B>\r\nM0A.HTM&#09;<A HREF"), std::string::npos);
}

TEST_F(RunTest, SettingsWithoutSectionLeaveDefaults) {
  Settings("[Other]\r\nShow type=1\r\nCache directory=/nowhere\r\n");
  EXPECT_EQ(Run().status, kExitOk);
  EXPECT_NE(Report().find("<PRE> Adres   <HR>"), std::string::npos);
}

TEST_F(RunTest, NoCacheIndexShowsOneMessageAndTouchesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string settings;
    std::string looked_for;
  } cases[] = {
      // Looks for cache/fat.db below the current directory.
      {{}, "", "cache/fat.db"},
      {{"/elsewhere"}, "", "/elsewhere/cache/fat.db"},
      {{"/data"}, "[Zevro]\r\nCache directory=/data/empty\r\n", "/data/empty/fat.db"},
  };
  for (const Case& c : cases) {
    if (!c.settings.empty()) Settings(c.settings);
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, kExitNoCacheIndex);
    EXPECT_EQ(o.missing, std::vector<std::string>{c.looked_for});
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0], "Zevro 1.0|Geen Cache gevonden !\rZevro instellen aub.|16");
    EXPECT_FALSE(env_.HasFile("/prog/result.htm"));
    EXPECT_FALSE(env_.HasFile("/prog/zevro.dat"));
    EXPECT_TRUE(env_.HasFile(marker_));
  }
}

TEST_F(RunTest, RelativeDefaultCacheDirectory) {
  env_.AddDirectory("cache");
  env_.SetFile("cache/fat.db", CacheIndex());
  EXPECT_EQ(Run({}).status, kExitOk);
  EXPECT_EQ(Index().substr(0, 11), "30 M0A.HTM\r");
}

// A directory value longer than 80 characters is used whole; its first 80
// characters name another directory, which stays untouched.
TEST_F(RunTest, LongDirectoryValuesAreUsedWhole) {
  const std::string dir80 = "/data/" + std::string(74, 'd');
  for (const std::string& dir : {dir80, dir80 + "TOOLONG", dir80 + "XYZ"}) {
    env_.AddDirectory(dir);
    env_.SetFile(dir + "/fat.db", CacheIndex());
  }
  Settings("[Zevro]\r\nCache directory=" + dir80 + "TOOLONG\r\nResult directory=" + dir80 +
           "XYZ\r\n");
  EXPECT_EQ(Run().status, kExitOk);
  EXPECT_TRUE(env_.HasFile(dir80 + "XYZ/result.htm"));
  EXPECT_FALSE(env_.HasFile(dir80 + "/result.htm"));
}

// A "?" at the end of a directory setting is part of its name: only the
// location rule's own result names no file.
TEST_F(RunTest, ResultDirectoryEndingInAQuestionMarkIsADirectory) {
  env_.AddDirectory("/data/what?");
  Settings("[Zevro]\r\nResult directory=/data/what?\r\n");
  Outcome o = Run();
  EXPECT_EQ(o.status, kExitOk);
  EXPECT_TRUE(o.failures.empty());
  EXPECT_TRUE(env_.HasFile("/data/what?/result.htm"));
}

TEST_F(RunTest, AnotherInstanceTouchesNothing) {
  Outcome o = Run({"/data"}, /*previous=*/true);
  EXPECT_EQ(o.status, kExitAlreadyRunning);
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_FALSE(env_.HasFile("/prog/zevro.dat"));
  EXPECT_TRUE(env_.HasFile(marker_));
}

TEST_F(RunTest, MissingResultDirectoryLeavesEmptyIndexFile) {
  Settings("[Zevro]\r\nResult directory=/missing\r\n");
  Outcome o = Run();
  EXPECT_EQ(o.status, kExitFileError);
  EXPECT_EQ(o.failures, std::vector<std::string>{"/missing/result.htm"});
  EXPECT_TRUE(o.boxes.empty());
  EXPECT_EQ(Index(), "");
  EXPECT_FALSE(env_.HasFile(marker_));
}

// The lines of a text, each with its CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    end = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

// Every file operation of a run is failed in turn. Each time, the report and
// the index file hold exactly the lines written before the failure, the
// marker is gone and the status says what happened; and so whether a failed
// line comes to light when it is written, when a buffer is written out later
// or only at the end.
TEST_F(RunTest, EveryFailedOperationStopsAllLaterLines) {
  Settings("[Zevro]\r\nExtract Title=1\r\nShow type=1\r\n");
  FaultEnv probe(env_);
  ASSERT_EQ(Run(probe).status, kExitOk);
  const std::vector<std::string> report = Lines(Report());
  const std::vector<std::string> index = Lines(Index());
  const std::vector<std::string> log = probe.log();  // in the order of the run
  ASSERT_EQ(log.back(), "delete " + marker_);        // the very last step
  ASSERT_GT(probe.operations(), 20);

  for (Discovery discovery : {Discovery::kAtWrite, Discovery::kAtFlush, Discovery::kAtClose}) {
    for (int k = 1; k <= probe.operations(); ++k) {
      SetUp();
      env_.Delete("/prog/result.htm");
      env_.Delete("/prog/zevro.dat");
      FaultEnv faulty(env_);
      faulty.set_discovery(discovery);
      // Operation k of the run: the how-manieth of its kind it is.
      const std::string& operation = log[static_cast<size_t>(k - 1)];
      const int nth = static_cast<int>(std::count(log.begin(), log.begin() + k, operation));
      faulty.FailNth(operation, nth);
      Outcome o = Run(faulty);
      SCOPED_TRACE(std::to_string(static_cast<int>(discovery)) + " " + std::to_string(k) + ": " +
                   operation);
      ASSERT_EQ(faulty.failed(), operation);
      if (operation.find("zevro.ini") != std::string::npos) continue;  // defaults then
      if (operation == "open /data/cache/fat.db" && o.status == kExitNoCacheIndex) {
        EXPECT_FALSE(env_.HasFile("/prog/result.htm"));
        EXPECT_TRUE(env_.HasFile(marker_));
        continue;
      }
      if (operation.find("/data/cache/M0") != std::string::npos) {
        EXPECT_EQ(o.status, kExitOk);  // a title that cannot be read is empty
        continue;
      }
      EXPECT_EQ(o.status, kExitFileError);
      EXPECT_EQ(o.failures, std::vector<std::string>{operation.substr(operation.find(' ') + 1)});
      EXPECT_FALSE(env_.HasFile(marker_));
      // Lines written before operation k, in the run without a fault.
      size_t report_lines = 0, index_lines = 0;
      for (size_t i = 0; i + 1 < static_cast<size_t>(k); ++i) {
        if (log[i] == "write /prog/result.htm") ++report_lines;
        if (log[i] == "write /prog/zevro.dat") ++index_lines;
      }
      std::vector<std::string> got_report =
          env_.HasFile("/prog/result.htm") ? Lines(Report()) : std::vector<std::string>{};
      std::vector<std::string> got_index =
          env_.HasFile("/prog/zevro.dat") ? Lines(Index()) : std::vector<std::string>{};
      EXPECT_EQ(got_report, std::vector<std::string>(
                                report.begin(), report.begin() + static_cast<long>(report_lines)));
      EXPECT_EQ(got_index, std::vector<std::string>(
                               index.begin(), index.begin() + static_cast<long>(index_lines)));
    }
  }
}

// The cache directory changes while a long cache index is scanned, once it
// has been listed: the cached-file check sees the change in the blocks read
// after it, and not in those read before.
TEST_F(RunTest, CacheDirectoryChangesDuringTheScanAreSeen) {
  // Counts the listings of the cache directory that are done.
  class Watched final : public FaultEnv {
   public:
    explicit Watched(Env& base) : FaultEnv(base) {}
    std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
      auto names = FaultEnv::ListDirectory(path);
      ++listings;
      return names;
    }
    int listings = 0;
  };
  constexpr size_t kBlocks = 100;
  const size_t step = BlockSize - BlockOverlap;  // block k starts at k * step
  std::string data(kBlocks * step + 1000, '\x01');
  auto put = [&](size_t at, const std::string& name, const std::string& url) {
    const std::string record = Z(name) + Z(url);
    data.replace(at, record.size(), record);
  };
  put(100, "M0B.GIF", "http://x/first");
  // Records all through each block, the first and the last of which are
  // looked at.
  constexpr size_t kPairs = 200;
  for (size_t block = 1; block < kBlocks; ++block) {
    for (size_t i = 0; i < kPairs; ++i) {
      const std::string tag = std::to_string(block) + "-" + std::to_string(i) + "/";
      put(block * step + 100 + i * 200, "M0NEW", "http://x/new-" + tag);
      put(block * step + 200 + i * 200, "M0A.HTM", "http://x/a-" + tag);
    }
  }
  for (size_t piece : {kPieceSize, size_t{100003}}) {
    SCOPED_TRACE(piece);
    SetUp();
    env_.SetFile(std::string(kCache) + "/fat.db", data);
    env_.Delete(std::string(kCache) + "/M0NEW");  // from the run before
    Watched watched(env_);
    // At the first read after the first listing, a cached file comes and one
    // goes; the first block that the read brings in whole is the first to
    // see it.
    int first_new_block = -1;
    watched.set_hook([&](const std::string& operation) {
      if (operation != "read /data/cache/fat.db") return;
      if (watched.listings > 0 && first_new_block < 0) {
        env_.SetFile(std::string(kCache) + "/M0NEW", "");
        env_.Delete(std::string(kCache) + "/M0A.HTM");
        const uint64_t read_from = watched.last_read_offset();
        size_t block = 0;
        while (block * step + BlockSize <= read_from) ++block;
        first_new_block = static_cast<int>(block);
      }
    });
    ASSERT_EQ(Run(watched, {"/data"}, false, piece).status, kExitOk);
    ASSERT_GT(first_new_block, 0);
    ASSERT_LT(first_new_block, static_cast<int>(kBlocks) - 1);
    EXPECT_NE(Report().find("x/first\""), std::string::npos);
    const std::string& report = Report();
    for (int block = 1; block < static_cast<int>(kBlocks); ++block) {
      const bool after = block >= first_new_block;
      for (size_t i = 0; i < kPairs; i += kPairs - 1) {  // the first and the last
        const std::string tag = std::to_string(block) + "-" + std::to_string(i) + "/\"";
        EXPECT_EQ(report.find("new-" + tag) != std::string::npos, after) << tag;
        EXPECT_EQ(report.find("a-" + tag) != std::string::npos, !after) << tag;
      }
    }
  }
}

}  // namespace
}  // namespace zevro
