// The commands run as jobs: with a hook that never cancels they write what
// they write without one and report their progress to the end; cancelled
// at any point, each returns kExitCancelled and leaves nothing of its
// output behind (no temporary file, no copy, no report).
#include "exporter/common/job_hook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exporter/common/exit_status.h"
#include "exporter/list/list_command.h"
#include "exporter/mirror/mirror_command.h"
#include "exporter/warc/warc_command.h"
#include "platform/env.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_listing.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

// Cancels once `cancel_after` progress reports of `stage` have come (never
// when negative), and records the last report of each stage.
class CountingHook final : public JobHook {
 public:
  CountingHook(JobStage stage, int cancel_after) : stage_(stage), cancel_after_(cancel_after) {}
  void OnProgress(JobStage stage, uint64_t done, uint64_t total) override {
    last_[static_cast<int>(stage)] = {done, total};
    if (stage == stage_) ++reports_;
  }
  bool Cancelled() override { return cancel_after_ >= 0 && reports_ >= cancel_after_; }
  std::pair<uint64_t, uint64_t> Last(JobStage stage) const {
    return last_[static_cast<int>(stage)];
  }

 private:
  JobStage stage_;
  int cancel_after_;
  int reports_ = 0;
  std::pair<uint64_t, uint64_t> last_[2] = {};
};

enum class Command { kList, kMirror, kWarc };

class JobHookTest : public testing::TestWithParam<Command> {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    dbcache::UsedCacheOptions used;
    used.records = 300;
    used.linked_site = true;
    std::string error;
    ASSERT_TRUE(dbcache::WriteUsedCache(cache_, used, &error)) << error;
    fs::create_directory(out_dir_);
  }

  // Runs the command with `hook` into out_dir_; its status.
  int Run(JobHook* hook) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ExportContext context;
    context.env = &PosixEnv();
    context.out = out;
    context.err = err;
    context.hook = hook;
    int status = -1;
    switch (GetParam()) {
      case Command::kList:
        status = RunList({cache_, RowFormat::kCsv, false, false}, context);
        break;
      case Command::kMirror:
        status = RunMirror({cache_, (fs::path(out_dir_) / "mirror").string()}, context);
        break;
      case Command::kWarc:
        status = RunWarc({cache_, (fs::path(out_dir_) / "cache.warc.gz").string(), 0}, context);
        break;
    }
    std::fclose(out);
    std::fclose(err);
    return status;
  }

  TempDir temp_;
  std::string cache_ = temp_.path() + "/cache";
  std::string out_dir_ = temp_.path() + "/out";
};

TEST_P(JobHookTest, ProgressRunsToTheEndAndTheOutputIsTheSame) {
  ASSERT_EQ(Run(nullptr), kExitOk);
  const TreeListing without = ListTree(out_dir_);
  fs::remove_all(out_dir_);
  fs::create_directory(out_dir_);
  CountingHook hook(JobStage::kReading, -1);
  ASSERT_EQ(Run(&hook), kExitOk);
  EXPECT_EQ(ListTree(out_dir_), without);
  const auto [read, pages] = hook.Last(JobStage::kReading);
  EXPECT_GT(pages, 0u);
  EXPECT_EQ(read, pages);
  if (GetParam() != Command::kList) {
    const auto [written, total] = hook.Last(JobStage::kWriting);
    EXPECT_GT(total, 0u);
    EXPECT_EQ(written, total);
  }
}

TEST_P(JobHookTest, CancelledAtAnyPointLeavesNothing) {
  const TreeListing before = ListTree(out_dir_);
  struct Point {
    JobStage stage;
    int after;
  };
  std::vector<Point> points = {{JobStage::kReading, 0}, {JobStage::kReading, 1}};
  if (GetParam() != Command::kList) {
    points.push_back({JobStage::kWriting, 1});
    points.push_back({JobStage::kWriting, 100});
  }
  for (const Point& point : points) {
    CountingHook hook(point.stage, point.after);
    EXPECT_EQ(Run(&hook), kExitCancelled) << point.after;
    TreeListing after = ListTree(out_dir_);
    after.erase("mirror");  // the folder the user named may stay, empty
    EXPECT_EQ(after, before) << "cancelled after " << point.after << " reports of stage "
                             << static_cast<int>(point.stage);
  }
}

// Cancelled while it writes over an earlier mirror, the mirror keeps the
// earlier run's files it has not written over, and stays a mirror that
// the next run takes for one and completes.
TEST(JobHookMirrorTest, CancelledOverAnEarlierMirrorLeavesAMirror) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  std::string error;
  dbcache::UsedCacheOptions used;
  used.records = 200;
  ASSERT_TRUE(dbcache::WriteUsedCache(temp.path() + "/ander", used, &error)) << error;
  used.seed = 7;
  ASSERT_TRUE(dbcache::WriteUsedCache(temp.path() + "/cache", used, &error)) << error;
  ExportContext context;
  context.env = &PosixEnv();
  std::FILE* err = std::tmpfile();
  context.err = err;
  const std::string mirror = temp.path() + "/spiegel";
  const std::string fresh = temp.path() + "/vers";
  ASSERT_EQ(RunMirror({temp.path() + "/ander", mirror}, context), kExitOk);
  const TreeListing earlier = ListTree(mirror);
  CountingHook hook(JobStage::kWriting, 50);
  context.hook = &hook;
  ASSERT_EQ(RunMirror({temp.path() + "/cache", mirror}, context), kExitCancelled);
  // The earlier report is there as it was; so is every earlier file that
  // the cancelled run had not yet written anew.
  const TreeListing cancelled = ListTree(mirror);
  EXPECT_EQ(cancelled.at("index.html"), earlier.at("index.html"));
  size_t kept = 0;
  for (const auto& [path, entry] : earlier) kept += cancelled.count(path) != 0;
  EXPECT_GT(kept, earlier.size() / 2);
  context.hook = nullptr;
  ASSERT_EQ(RunMirror({temp.path() + "/cache", mirror}, context), kExitOk);
  ASSERT_EQ(RunMirror({temp.path() + "/cache", fresh}, context), kExitOk);
  EXPECT_EQ(ListTree(mirror), ListTree(fresh));
  std::fclose(err);
}

INSTANTIATE_TEST_SUITE_P(Commands, JobHookTest,
                         testing::Values(Command::kList, Command::kMirror, Command::kWarc));

}  // namespace
}  // namespace zevro::exporter
