/*
 * Draws a percentage over itself with carriage returns and remembers how wide it got, so that
 * Clear can blank it out.
 */
#include "exporter/common/progress.h"

#include <algorithm>
#include <string>

#include "exporter/common/messages.h"

namespace zevro::exporter {

Progress::Progress(std::FILE* err, bool to_terminal, const char* what)
    : err_(err),
      to_terminal_(to_terminal),
      what_(what != nullptr ? what : Tr("of the pages read")) {}

void Progress::Start(uint64_t index_bytes) {
  enabled_ = to_terminal_ && index_bytes >= kProgressMinBytes;
}

void Progress::Update(uint64_t read, uint64_t total) {
  if (!enabled_ || total == 0) return;
  // Capped, so a count past the total still shows 100; 1 of 3 gives 33.
  const int percent = static_cast<int>(std::min<uint64_t>(read, total) * 100 / total);
  // An unchanged percentage is skipped, except after Clear, when the line has to be drawn again.
  if (percent == percent_ && shown_ != 0) return;
  percent_ = percent;
  const std::string line = std::string(kProgramName) + ": " + Formatted("%3d%% %s", percent, what_);
  std::fputc('\r', err_);
  std::fputs(line.c_str(), err_);
  std::fflush(err_);
  // The widest line counts, since a shorter one leaves the older tail on screen.
  shown_ = std::max(shown_, line.size());
}

void Progress::Clear() {
  if (shown_ == 0) return;
  std::fputc('\r', err_);
  for (size_t i = 0; i < shown_; ++i) std::fputc(' ', err_);
  std::fputc('\r', err_);
  std::fflush(err_);
  shown_ = 0;
}

}  // namespace zevro::exporter
