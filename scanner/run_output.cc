#include "scanner/run_output.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "scanner/title.h"
#include "shared/index_file.h"
#include "shared/program_files.h"

namespace zevro {
namespace {

// Records from the scan to the line maker, each a tag byte and its fields:
//   'B' file offset (8 bytes): a block of the cache index begins
//   'I' position (8 bytes), local name (short text): an index-file line
//   'E' local name, content type, URL (short texts): a report entry, if its
//       cached file is there
//   'H' day, month, year (4 bytes each): the head of the report
//   'F': the foot of the report
//   'X' path (long text): a failed operation on another file
// and from the line maker to the writer:
//   'R' line (long text): a report line
//   'D' line (long text): an index-file line
//   'X' path (long text), as above.
// A short text is a length byte and the bytes, a long text a 4-byte length
// and the bytes. Numbers are in the machine's byte order; both ends are this
// process.
constexpr char kBlockRecord = 'B';
constexpr char kIndexLineRecord = 'I';
constexpr char kEntryRecord = 'E';
constexpr char kHeaderRecord = 'H';
constexpr char kFooterRecord = 'F';
constexpr char kFailureRecord = 'X';
constexpr char kReportLineRecord = 'R';
constexpr char kIndexFileLineRecord = 'D';

template <typename T>
void PutNumber(T value, std::string* out) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out->append(bytes, sizeof value);
}

// Writes the short texts one after another, each a length byte and its
// bytes, into `*p`, and moves it on.
void PutShortTexts(std::initializer_list<std::string_view> texts, char** p) {
  for (std::string_view text : texts) {
    *(*p)++ = static_cast<char>(static_cast<unsigned char>(text.size()));
    std::memcpy(*p, text.data(), text.size());
    *p += text.size();
  }
}

// Room for `size` more bytes at the end of `out`, to be filled in place; one
// resize instead of a call per field, as the scan writes a record per URL.
char* Room(std::string* out, size_t size) {
  const size_t at = out->size();
  out->resize(at + size);
  return out->data() + at;
}

void PutLongText(std::string_view text, std::string* out) {
  PutNumber(static_cast<uint32_t>(text.size()), out);
  out->append(text);
}

// Reads the records of one buffer, which holds whole records only.
class RecordReader {
 public:
  explicit RecordReader(std::string_view records) : in_(records) {}
  bool done() const { return at_ == in_.size(); }
  char Tag() { return in_[at_++]; }
  template <typename T>
  T Number() {
    T value;
    std::memcpy(&value, in_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::string_view ShortText() { return Text(static_cast<unsigned char>(in_[at_++])); }
  std::string_view LongText() { return Text(Number<uint32_t>()); }

 private:
  std::string_view Text(size_t size) {
    std::string_view text = in_.substr(at_, size);
    at_ += size;
    return text;
  }
  std::string_view in_;
  size_t at_ = 0;
};

// Notes the cache directory's time after each read.
class WatchedFile final : public ReadableFile {
 public:
  WatchedFile(ReadableFile& file, CachedFiles& cached_files)
      : file_(file), cached_files_(cached_files) {}
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    const int64_t got = file_.ReadAt(offset, buf, n);
    cached_files_.NoteBlockRead(offset);
    return got;
  }

 private:
  ReadableFile& file_;
  CachedFiles& cached_files_;
};

}  // namespace

// The second step: index-file lines, report lines and titles.
class RunOutput::LineMaker final : public LineSink {
 public:
  LineMaker(Env& env, const std::string& cache_directory, const ReportOptions& options,
            CachedFiles& cached_files, Pipe& out)
      : cached_files_(cached_files),
        out_(out),
        writer_(options, *this, [&env, cache_directory](const ShortString& name) {
          return ReadPageTitle(env, cache_directory, name);
        }) {}

  void MakeLines(std::string_view records) {
    for (RecordReader in(records); !in.done();) {
      switch (in.Tag()) {
        case kBlockRecord:
          cached_files_.EnterBlock(in.Number<uint64_t>());
          break;
        case kIndexLineRecord: {
          const uint64_t position = in.Number<uint64_t>();
          IndexLine(position, in.ShortText());
          break;
        }
        case kEntryRecord: {
          const std::string_view local_name = in.ShortText();
          const std::string_view content_type = in.ShortText();
          const std::string_view url = in.ShortText();
          if (cached_files_.Exists(local_name)) {
            writer_.WriteReportEntry(local_name, content_type, url);
          }
          break;
        }
        case kHeaderRecord: {
          LocalDate today;
          today.day = in.Number<int32_t>();
          today.month = in.Number<int32_t>();
          today.year = in.Number<int32_t>();
          writer_.WriteReportHeader(today);
          break;
        }
        case kFooterRecord:
          writer_.WriteReportFooter();
          break;
        default:  // kFailureRecord
          out_.buffer().push_back(kFailureRecord);
          PutLongText(in.LongText(), &out_.buffer());
          out_.EndRecord();
          break;
      }
    }
  }

  // LineSink: a report line.
  void WriteLine(std::string_view line) override {
    out_.buffer().push_back(kReportLineRecord);
    PutLongText(line, &out_.buffer());
    out_.EndRecord();
  }

 private:
  // Formatted straight into the writer's buffer; the length goes in front
  // once it is known.
  void IndexLine(uint64_t position, std::string_view local_name) {
    std::string& out = out_.buffer();
    out.push_back(kIndexFileLineRecord);
    const size_t length_at = out.size();
    PutNumber(uint32_t{0}, &out);
    AppendIndexLine(position, local_name, &out);
    const uint32_t length = static_cast<uint32_t>(out.size() - length_at - sizeof(uint32_t));
    std::memcpy(out.data() + length_at, &length, sizeof length);
    out_.EndRecord();
  }

  CachedFiles& cached_files_;
  Pipe& out_;
  ReportWriter writer_;
};

RunOutput::RunOutput(Env& env, const std::string& cache_directory, const ReportOptions& options,
                     OutputThreads threads)
    : env_(env),
      threads_(threads),
      cached_files_(env, cache_directory),
      to_writer_([this](std::string_view records) { WriteLines(records); }),
      line_maker_(
          std::make_unique<LineMaker>(env, cache_directory, options, cached_files_, to_writer_)),
      to_line_maker_([this](std::string_view records) { line_maker_->MakeLines(records); }) {}

RunOutput::~RunOutput() {
  to_line_maker_.Finish();
  to_writer_.Finish();
}

void RunOutput::OpenReport(const LocatedPath& path) {
  files_.Open(OutputFiles::kReport, path.file ? env_.Create(*path.file) : nullptr, path.text);
}

void RunOutput::OpenIndexFile(const LocatedPath& path) {
  files_.Open(OutputFiles::kIndexFile, path.file ? env_.Create(*path.file) : nullptr, path.text);
}

void RunOutput::Fail(const std::string& path) {
  std::string& out = to_line_maker_.buffer();
  out.push_back(kFailureRecord);
  PutLongText(path, &out);
  to_line_maker_.EndRecord();
}

void RunOutput::WriteReportHeader(const LocalDate& today) {
  std::string& out = to_line_maker_.buffer();
  out.push_back(kHeaderRecord);
  PutNumber(int32_t{today.day}, &out);
  PutNumber(int32_t{today.month}, &out);
  PutNumber(int32_t{today.year}, &out);
  to_line_maker_.EndRecord();
}

void RunOutput::WriteReportFooter() {
  to_line_maker_.buffer().push_back(kFooterRecord);
  to_line_maker_.EndRecord();
}

std::unique_ptr<ReadableFile> RunOutput::WatchReads(ReadableFile& cache_index) {
  return std::make_unique<WatchedFile>(cache_index, cached_files_);
}

void RunOutput::Close() {
  to_line_maker_.Finish();
  to_writer_.Finish();
  files_.Close();
}

void RunOutput::OnIndexLine(uint64_t position, const ShortString& local_name) {
  OnIndexLineText(position, local_name.view());
}

bool RunOutput::CachedFileExists(const ShortString& local_name) {
  return CachedFileExistsText(local_name.view());
}

void RunOutput::OnReportEntry(const ReportEntry& entry) {
  OnReportEntryText(entry.LocalName.view(), entry.ContentType.view(), entry.Url.view());
}

void RunOutput::OnIndexLineText(uint64_t position, std::string_view local_name) {
  char* p = Room(&to_line_maker_.buffer(), 1 + sizeof position + 1 + local_name.size());
  *p++ = kIndexLineRecord;
  std::memcpy(p, &position, sizeof position);
  p += sizeof position;
  PutShortTexts({local_name}, &p);
  to_line_maker_.EndRecord();
}

bool RunOutput::CachedFileExistsText(std::string_view) {
  // The check is made by the line maker, for the entries only: the scan is
  // told that every file is there, and an entry whose file is missing is
  // dropped there. The outcome is the same, as the check is the first test
  // of the report filter and its answer changes nothing else the scan does;
  // and the scan, the busiest step, is spared the look-ups.
  return true;
}

void RunOutput::OnReportEntryText(std::string_view local_name, std::string_view content_type,
                                  std::string_view url) {
  char* p =
      Room(&to_line_maker_.buffer(), 1 + 3 + local_name.size() + content_type.size() + url.size());
  *p++ = kEntryRecord;
  PutShortTexts({local_name, content_type, url}, &p);
  to_line_maker_.EndRecord();
}

void RunOutput::OnBlock(uint64_t base, size_t bytes) {
  std::string& out = to_line_maker_.buffer();
  out.push_back(kBlockRecord);
  PutNumber(base, &out);
  to_line_maker_.EndRecord();
  if (threads_ == OutputThreads::kAlways ||
      (threads_ == OutputThreads::kWhenLarge && bytes == BlockSize)) {
    StartThreads();
  }
}

void RunOutput::StartThreads() {
  to_writer_.StartThread();
  to_line_maker_.StartThread();
}

void RunOutput::WriteLines(std::string_view records) {
  for (RecordReader in(records); !in.done();) {
    const char tag = in.Tag();
    const std::string_view text = in.LongText();
    switch (tag) {
      case kReportLineRecord:
        files_.Append(OutputFiles::kReport, text);
        break;
      case kIndexFileLineRecord:
        files_.Append(OutputFiles::kIndexFile, text);
        break;
      default:  // kFailureRecord
        files_.Fail(std::string(text));
        break;
    }
  }
}

}  // namespace zevro
