#include "scanner/output_files.h"

namespace zevro {

void OutputFiles::Open(Which which, std::unique_ptr<WritableFile> file, const std::string& path) {
  File& f = files_[which];
  f.path = path;
  f.file = std::move(file);
  if (f.file == nullptr) Fail(path);
}

void OutputFiles::Fail(const std::string& path) {
  if (stopped_) return;
  stopped_ = true;
  failed_path_ = path;
}

void OutputFiles::Append(Which which, std::string_view line) {
  BeginLine(which).append(line);
  EndLine(which);
}

std::string& OutputFiles::BeginLine(Which which) {
  line_ = stopped_ ? &dropped_ : &files_[which].file->BeginRecord();
  if (stopped_) dropped_.clear();
  line_start_ = line_->size();
  return *line_;
}

void OutputFiles::EndLine(Which which) {
  if (stopped_) return;
  File& f = files_[which];
  f.size += line_->size() - line_start_;
  f.pending.push_back({f.size, files_[1 - which].size});
  if (!f.file->EndRecord()) {
    LineFailed(which);
    return;
  }
  Forget(f);
}

void OutputFiles::Forget(File& f) {
  const uint64_t stored = f.file->StoredSize();
  while (f.any_pending() && f.pending[f.first].end <= stored) ++f.first;
  if (!f.any_pending()) {
    f.pending.clear();
    f.first = 0;
  }
}

void OutputFiles::LineFailed(Which which) {
  for (;;) {
    File& f = files_[which];
    File& other = files_[1 - which];
    f.done = true;
    Forget(f);
    if (!f.any_pending()) {
      // Every line of it is in the file: what failed came after them.
      Fail(f.path);
      return;
    }
    // The first line that did not reach the file. Whatever failure was
    // known before lies later in the run: everything kept precedes it.
    const uint64_t cut = f.pending[f.first].other_size;
    f.pending.clear();
    f.first = 0;
    stopped_ = true;
    failed_path_ = f.path;
    if (other.file == nullptr || other.size <= cut) return;
    other.done = true;
    const bool cut_ok = other.file->CutBack(cut);
    other.size = cut;
    if (cut_ok || other.file->StoredSize() >= cut) return;
    // Writing the other file's lines up to the cut failed at a line that
    // the run wrote earlier still: that is the first failure.
    which = static_cast<Which>(1 - which);
  }
}

void OutputFiles::Close() {
  for (Which which : {kReport, kIndexFile}) {
    File& f = files_[which];
    if (f.file != nullptr && !f.done && !f.file->Flush()) LineFailed(which);
  }
  for (Which which : {kReport, kIndexFile}) {
    File& f = files_[which];
    if (f.file == nullptr) continue;
    if (!f.file->Close() && !f.done) Fail(f.path);
    f.file.reset();
  }
}

}  // namespace zevro
