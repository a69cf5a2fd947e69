#include "scanner/output_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zevro {
namespace {

// A file that keeps up to `buffered` records before it writes them, and
// whose record number `fail_at` (0-based) fails when it is written: the file
// then holds the records before it, and the failure shows at that call.
class BufferedFile final : public WritableFile {
 public:
  BufferedFile(std::string* content, size_t fail_at, size_t buffered)
      : content_(content), fail_at_(fail_at), buffered_(buffered) {}

  bool Append(std::string_view record) override {
    if (failed_) return false;
    pending_.emplace_back(record);
    return pending_.size() < buffered_ || WriteOut(pending_.size());
  }
  bool Flush() override { return !failed_ && WriteOut(pending_.size()); }
  uint64_t StoredSize() override { return content_->size(); }
  bool CutBack(uint64_t size) override {
    while (content_->size() < size && !pending_.empty() && !failed_) WriteOut(1);
    if (content_->size() > size) content_->resize(size);
    pending_.clear();
    failed_ = true;
    return content_->size() == size;
  }
  bool Close() override { return Flush(); }

 private:
  // Writes the first `count` buffered records.
  bool WriteOut(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (written_ == fail_at_) {
        failed_ = true;
        pending_.clear();
        return false;
      }
      ++written_;
      content_->append(pending_.front());
      pending_.erase(pending_.begin());
    }
    return true;
  }

  std::string* content_;
  size_t fail_at_;
  size_t buffered_;
  size_t written_ = 0;
  std::vector<std::string> pending_;
  bool failed_ = false;
};

constexpr size_t kNever = static_cast<size_t>(-1);

// The lines of a run, in its order: which file each goes to.
const std::string kOrder = "RRRIRIRIIRRRIRIRIIIRRIRRIRII";

std::string LineFor(size_t j) {
  return std::string("line ").append(std::to_string(j)).append("\r\n");
}

struct Outcome {
  std::string report, index, failed;
};

Outcome Write(size_t report_fail, size_t index_fail, size_t buffered) {
  Outcome outcome;
  OutputFiles files;
  files.Open(OutputFiles::kReport,
             std::make_unique<BufferedFile>(&outcome.report, report_fail, buffered), "R");
  files.Open(OutputFiles::kIndexFile,
             std::make_unique<BufferedFile>(&outcome.index, index_fail, buffered), "I");
  for (size_t j = 0; j < kOrder.size(); ++j) {
    files.Append(kOrder[j] == 'R' ? OutputFiles::kReport : OutputFiles::kIndexFile, LineFor(j));
  }
  files.Close();
  outcome.failed = files.failed_path();
  return outcome;
}

// What an unbuffered run leaves: the lines before the first one that fails.
Outcome Expected(size_t report_fail, size_t index_fail) {
  Outcome outcome;
  size_t seen[2] = {0, 0};
  for (size_t j = 0; j < kOrder.size(); ++j) {
    const bool report = kOrder[j] == 'R';
    if (seen[report ? 0 : 1]++ == (report ? report_fail : index_fail)) {
      outcome.failed = std::string(report ? "R" : "I");
      break;
    }
    (report ? outcome.report : outcome.index) += LineFor(j);
  }
  return outcome;
}

// Every failing line of either file, and of both at once, with the failure
// coming to light at once or many lines later: each file always ends where
// the first failure in the run's order stopped it, and that file is named.
TEST(OutputFilesTest, BothFilesEndBeforeTheFirstFailingLine) {
  std::vector<size_t> fails = {kNever};
  for (size_t k = 0; k < 16; ++k) fails.push_back(k);
  for (size_t buffered : {size_t{1}, size_t{3}, size_t{100}}) {
    for (size_t report_fail : fails) {
      for (size_t index_fail : fails) {
        SCOPED_TRACE(testing::Message() << "buffered " << buffered << ", report line "
                                        << report_fail << ", index line " << index_fail);
        const Outcome got = Write(report_fail, index_fail, buffered);
        const Outcome want = Expected(report_fail, index_fail);
        EXPECT_EQ(got.report, want.report);
        EXPECT_EQ(got.index, want.index);
        EXPECT_EQ(got.failed, want.failed);
      }
    }
  }
}

// A failure outside the two files (a read of the cache index) stops them
// both at that point; lines still buffered then are written, and a failure
// among them is the first.
TEST(OutputFilesTest, FailureElsewhereStopsBoth) {
  for (size_t index_fail : {kNever, size_t{1}}) {
    std::string report, index;
    OutputFiles files;
    files.Open(OutputFiles::kReport, std::make_unique<BufferedFile>(&report, kNever, 100), "R");
    files.Open(OutputFiles::kIndexFile, std::make_unique<BufferedFile>(&index, index_fail, 100),
               "I");
    files.Append(OutputFiles::kIndexFile, "i0\r\n");
    files.Append(OutputFiles::kReport, "r0\r\n");
    files.Append(OutputFiles::kIndexFile, "i1\r\n");
    files.Append(OutputFiles::kReport, "r1\r\n");
    files.Fail("fat.db");
    files.Append(OutputFiles::kReport, "r2\r\n");
    files.Close();
    SCOPED_TRACE(index_fail);
    if (index_fail == kNever) {
      EXPECT_EQ(report, "r0\r\nr1\r\n");
      EXPECT_EQ(index, "i0\r\ni1\r\n");
      EXPECT_EQ(files.failed_path(), "fat.db");
    } else {
      EXPECT_EQ(report, "r0\r\n");
      EXPECT_EQ(index, "i0\r\n");
      EXPECT_EQ(files.failed_path(), "I");
    }
  }
}

TEST(OutputFilesTest, FailedCreateWritesNothing) {
  std::string report;
  OutputFiles files;
  files.Open(OutputFiles::kReport, std::make_unique<BufferedFile>(&report, kNever, 1), "R");
  files.Open(OutputFiles::kIndexFile, nullptr, "I");
  files.Append(OutputFiles::kReport, "r0\r\n");
  files.Close();
  EXPECT_EQ(report, "");
  EXPECT_EQ(files.failed_path(), "I");
}

}  // namespace
}  // namespace zevro
