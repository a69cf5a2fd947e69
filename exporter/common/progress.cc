#include "exporter/common/progress.h"

#include <algorithm>

namespace zevro::exporter {
namespace {

constexpr char kProgressText[] = "zevexport: %3d%% %s";
constexpr char kBlankLine[] = "\r                                                  \r";

}  // namespace

void Progress::Start(uint64_t index_bytes) {
  enabled_ = to_terminal_ && index_bytes >= kProgressMinBytes;
}

void Progress::Update(uint64_t read, uint64_t total) {
  if (!enabled_ || total == 0) return;
  const int percent = static_cast<int>(std::min<uint64_t>(read, total) * 100 / total);
  if (percent == percent_ && shown_) return;
  percent_ = percent;
  std::fputc('\r', err_);
  std::fprintf(err_, kProgressText, percent, what_);
  std::fflush(err_);
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  std::fputs(kBlankLine, err_);
  std::fflush(err_);
  shown_ = false;
}

}  // namespace zevro::exporter
