#include "scanner/run.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ascii_case.h"
#include "scanner/report.h"
#include "scanner/scan.h"
#include "scanner/title.h"
#include "shared/busy_marker.h"
#include "shared/index_file.h"
#include "shared/program_files.h"
#include "shared/settings.h"

namespace zevro {
namespace {

constexpr std::string_view kDefaultCacheDirectory = "cache";
constexpr std::string_view kNoCacheIndexText = "Geen Cache gevonden !\rZevro instellen aub.";
constexpr std::string_view kNoCacheIndexCaption = "Zevro 1.0";
constexpr unsigned kNoCacheIndexType = 0x10;  // OK button, stop icon

// The names of one directory, looked up without regard to the case of ASCII
// letters, as the cache's file system compares them. The folded names lie
// in one block of memory and are found by open addressing with a hash tag
// in each slot, so that a look-up allocates nothing and rarely compares.
class FoldedNameSet {
 public:
  explicit FoldedNameSet(const std::vector<std::string>& names) {
    size_t size = 16;
    while (size < names.size() * 2) size *= 2;
    slots_.assign(size, 0);
    for (const std::string& name : names) {
      if (name.size() > ShortString::kMaxLength) continue;  // no local name is longer
      size_t length = Fold(name);
      uint64_t hash = Hash(length);
      if (Find(hash, length)) continue;
      size_t slot = hash & (slots_.size() - 1);
      while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
      arena_.append(reinterpret_cast<const char*>(folded_), length);
      starts_.push_back(static_cast<uint32_t>(arena_.size()));
      slots_[slot] = (hash & kTagMask) | (starts_.size() - 1);  // index + 1, never 0
    }
  }

  bool Contains(std::string_view name) {
    if (name.size() > ShortString::kMaxLength) return false;
    size_t length = Fold(name);
    return Find(Hash(length), length);
  }

 private:
  static constexpr uint64_t kTagMask = 0xFFFFFFFF00000000u;

  // Folds `name` into folded_; returns its length.
  size_t Fold(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
      unsigned char u = static_cast<unsigned char>(name[i]);
      folded_[i] = AsciiLower(u);
    }
    return name.size();
  }

  // A hash of folded_[0, length), eight bytes at a time.
  uint64_t Hash(size_t length) const {
    uint64_t h = 0x9E3779B97F4A7C15u ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
      uint64_t word;
      std::memcpy(&word, folded_ + i, 8);
      h = (h ^ word) * 0xFF51AFD7ED558CCDu;
      h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, folded_ + i, length - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 29);
  }

  bool Find(uint64_t hash, size_t length) const {
    for (size_t slot = hash & (slots_.size() - 1); slots_[slot] != 0;
         slot = (slot + 1) & (slots_.size() - 1)) {
      if ((slots_[slot] & kTagMask) != (hash & kTagMask)) continue;
      size_t index = (slots_[slot] & ~kTagMask) - 1;
      size_t start = starts_[index];
      if (starts_[index + 1] - start == length &&
          std::memcmp(arena_.data() + start, folded_, length) == 0) {
        return true;
      }
    }
    return false;
  }

  std::vector<uint64_t> slots_;   // hash tag in the high half, name index + 1 below
  std::vector<uint32_t> starts_ = {0};  // name i is arena_[starts_[i], starts_[i + 1])
  std::string arena_;
  unsigned char folded_[ShortString::kMaxLength + 8] = {};
};

// The run's output files. After the first failed file operation nothing
// more is written to either file; the first failing path is kept.
class RunOutput final : public ScanListener, public LineSink {
 public:
  RunOutput(Env& env, std::string cache_directory)
      : env_(env), cache_directory_(std::move(cache_directory)) {}

  void Fail(const std::string& path) {
    if (!failed_) failed_path_ = path;
    failed_ = true;
  }
  bool failed() const { return failed_; }
  const std::string& failed_path() const { return failed_path_; }

  void OpenReport(const std::string& path) {
    report_path_ = path;
    report_ = NamesNoFile(path) ? nullptr : env_.Create(path);
    if (report_ == nullptr) Fail(path);
  }
  void OpenIndexFile(const std::string& path) {
    index_path_ = path;
    index_ = NamesNoFile(path) ? nullptr : env_.Create(path);
    if (index_ == nullptr) Fail(path);
  }
  void CloseReport() { Close(report_, report_path_); }
  void CloseIndexFile() { Close(index_, index_path_); }

  void set_report_writer(ReportWriter* writer) { writer_ = writer; }

  // LineSink: a report line.
  void WriteLine(std::string_view line) override { Write(report_.get(), report_path_, line); }

  // ScanListener.
  void OnIndexLine(uint64_t position, const ShortString& local_name) override {
    index_line_.clear();
    AppendIndexLine(position, local_name.view(), &index_line_);
    Write(index_.get(), index_path_, index_line_);
  }
  // The cache directory is read once per run; a directory that cannot be
  // listed is asked name by name.
  bool CachedFileExists(const ShortString& local_name) override {
    if (!IsPlainDosFileName(local_name.view())) return false;
    if (!listing_loaded_) {
      listing_loaded_ = true;
      if (auto names = env_.ListDirectory(cache_directory_)) listing_.emplace(*names);
    }
    if (listing_) return listing_->Contains(local_name.view());
    return env_.EntryExists(cache_directory_ + "/" + local_name.str());
  }
  void OnReportEntry(const ReportEntry& entry) override {
    if (writer_ != nullptr) writer_->WriteReportEntry(entry);
  }

 private:
  void Write(WritableFile* file, const std::string& path, std::string_view line) {
    if (failed_ || file == nullptr) return;
    if (!file->Append(line)) Fail(path);
  }
  void Close(std::unique_ptr<WritableFile>& file, const std::string& path) {
    if (file == nullptr) return;
    if (!file->Close()) Fail(path);
    file.reset();
  }

  Env& env_;
  std::string cache_directory_;
  std::unique_ptr<WritableFile> report_;
  std::unique_ptr<WritableFile> index_;
  std::string report_path_;
  std::string index_path_;
  ReportWriter* writer_ = nullptr;
  std::string index_line_;  // reused for every line
  bool listing_loaded_ = false;
  std::optional<FoldedNameSet> listing_;
  bool failed_ = false;
  std::string failed_path_;
};

}  // namespace

int RunScanner(const RunSetup& setup) {
  // 1. Another scan runs: end at once, touching nothing.
  if (setup.previous_instance) return kExitAlreadyRunning;
  Env& env = *setup.env;

  // 2. The default cache directory comes from the first argument.
  std::string default_cache(kDefaultCacheDirectory);
  if (!setup.arguments.empty()) default_cache = setup.arguments[0] + "/" + default_cache;

  // 3. Settings, options first, then the two directories.
  const std::string program_directory = ProgramFilePathFor(setup.module_path, "");
  std::string settings_path = ProgramFilePathFor(setup.module_path, kSettingsFileName);
  if (NamesNoFile(settings_path)) settings_path.clear();
  auto read_option = [&](std::string_view key) {
    return !settings_path.empty() && ReadOptionSetting(env, settings_path, key);
  };
  // A default is used whole: cut, it would name another directory.
  auto read_path = [&](std::string_view key, std::string_view default_value) {
    return settings_path.empty() ? std::string(default_value)
                                 : ReadPathSetting(env, settings_path, key, default_value);
  };
  ReportOptions options;
  options.ShowLocalName = read_option(kShowLocalNameKey);
  options.ShowType = read_option(kShowTypeKey);
  options.ExtractTitle = read_option(kExtractTitleKey);
  const std::string cache_directory = read_path(kCacheDirectoryKey, default_cache);
  const std::string result_directory = read_path(kResultDirectoryKey, program_directory);
  const std::string cache_index_path = cache_directory + std::string(kCacheIndexFileName);
  // A program directory that names no file gives a report that names none.
  const std::string report_path = NamesNoFile(result_directory)
                                      ? result_directory
                                      : result_directory + std::string(kReportFileName);

  // 4. No cache index: the one message, and nothing else happens. An open
  // that failed for another reason is a failed file operation instead.
  const OpenError existence = CacheIndexExists(env, cache_index_path);
  if (existence == OpenError::kNoFile) {
    if (setup.message_box) {
      setup.message_box(kNoCacheIndexText, kNoCacheIndexCaption, kNoCacheIndexType);
    }
    return kExitNoCacheIndex;
  }

  RunOutput output(env, cache_directory);
  // 5. to 8.
  std::unique_ptr<ReadableFile> cache_index =
      existence == OpenError::kNone ? OpenCacheIndex(env, cache_index_path) : nullptr;
  if (cache_index == nullptr) output.Fail(cache_index_path);
  output.OpenReport(report_path);
  output.OpenIndexFile(ProgramFilePathFor(setup.module_path, kIndexFileName));
  const std::string busy_marker_path = ProgramFilePathFor(setup.module_path, kBusyMarkerName);

  ReportWriter writer(options, output, [&](const ShortString& local_name) {
    return ReadPageTitle(env, cache_directory, local_name);
  });
  output.set_report_writer(&writer);

  // 9. to 14.
  writer.WriteReportHeader(env.Today());
  if (cache_index != nullptr &&
      !ScanCacheIndex(*cache_index, 0, ScanState::kLocalName, output)) {
    output.Fail(cache_index_path);
  }
  cache_index.reset();
  writer.WriteReportFooter();
  output.CloseReport();
  output.CloseIndexFile();

  // 15. The very last step: the front end takes the marker's end as the
  // scan's end, so every file is closed before it goes.
  if (!NamesNoFile(busy_marker_path)) DeleteBusyMarker(env, busy_marker_path);

  if (output.failed()) {
    if (setup.report_failure) setup.report_failure(output.failed_path());
    return kExitFileError;
  }
  return kExitOk;
}

}  // namespace zevro
