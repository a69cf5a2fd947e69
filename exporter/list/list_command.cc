#include "exporter/list/list_command.h"

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "exporter/common/cache_listing.h"
#include "exporter/common/command_line.h"
#include "exporter/common/damage_text.h"
#include "exporter/common/exit_status.h"
#include "exporter/common/messages.h"
#include "exporter/common/progress.h"
#include "exporter/list/listing_pipeline.h"
#include "exporter/list/record_columns.h"

namespace zevro::exporter {
namespace {

// Output is gathered up to this size before it is written.
constexpr size_t kOutputChunk = 256 * 1024;

constexpr char kFormatNames[] = "csv|json|tsv";

// Writes rows to the output in large pieces, each write checked.
class RowWriter final : public ListingVisitor {
 public:
  RowWriter(const ListOptions& options, const ExportContext& context, Progress& progress)
      : context_(context), progress_(progress), formatter_(MakeRowFormatter(options.format)) {
    buffer_.Reserve(kOutputChunk + kOutputChunk / 4);
    formatter_->AppendHeader(&buffer_);
  }

  void OnStart(const std::string& index_path, uint64_t index_bytes) override {
    index_name_ = index_path;
    progress_.Start(index_bytes);
  }

  void OnRecord(const ListedRecord& listed) override {
    formatter_->AppendRecord(listed, &buffer_);
    if (buffer_.size() >= kOutputChunk) Flush();
  }
  bool OnRecordView(const ListedRecordView& listed) override {
    formatter_->AppendRecord(listed, &buffer_);
    if (buffer_.size() >= kOutputChunk) Flush();
    return true;
  }

  void OnDamage(const cacheindex::Damage& damage) override {
    progress_.Clear();
    std::fputs(DamageLine(index_name_, damage).c_str(), context_.err);
  }

  void OnProgress(uint64_t read, uint64_t total) override {
    progress_.Update(read, total);
    context_.Report(JobStage::kReading, read, total);
  }

  // Once a write has failed, or the job is cancelled, nothing more is read.
  bool Stopped() override { return failed_ || context_.Cancelled(); }

  // Writes what is gathered. False once a write has failed.
  bool Flush() {
    const std::string_view bytes = buffer_.view();
    if (!failed_ && !bytes.empty() &&
        std::fwrite(bytes.data(), 1, bytes.size(), context_.out) != bytes.size()) {
      failed_ = true;
    }
    buffer_.Clear();
    return !failed_;
  }

  bool Finish() { return Flush() && std::fflush(context_.out) == 0 && !std::ferror(context_.out); }

 private:
  const ExportContext& context_;
  std::string index_name_;  // as damage reports name it; OnStart comes first
  Progress& progress_;
  std::unique_ptr<RowFormatter> formatter_;
  OutputBuffer buffer_;
  bool failed_ = false;
};

// What each column of kColumns holds, in its order, for the help.
std::array<const char*, kColumnCount> ColumnMeanings() {
  return {
      Tr("the address (URL) of the record"),
      Tr("the name of the cached file in the cache folder (M0xxxxxx.EXT)"),
      Tr("true when that file is there (case does not count), else false"),
      Tr("the content type, for example text/html"),
      Tr("the content encoding, for example x-gzip"),
      Tr("the character set, for example iso-8859-1"),
      Tr("the HTTP method as stored (a number)"),
      Tr("true when the record belongs to a form (POST)"),
      Tr("the length of the content as the server gave it"),
      Tr("last changed, ISO 8601 in UTC"),
      Tr("last changed, as stored (seconds since 1970)"),
      Tr("last visited, ISO 8601 in UTC"),
      Tr("last visited, as stored"),
      Tr("expires, ISO 8601 in UTC"),
      Tr("expires, as stored"),
      Tr("the size of the cached file in bytes"),
      Tr("live: a record of the index; stale: an old record from unused bytes"),
      Tr("the page of fat.db where the record begins"),
      Tr("the place in fat.db (bytes from the start) where the key begins"),
  };
}

std::string HelpText() {
  std::string columns = Tr("Columns, in this order:");
  const std::array<const char*, kColumnCount> meanings = ColumnMeanings();
  for (size_t i = 0; i < kColumnCount; ++i) {
    const std::string_view name = kColumns[i].name;
    columns += "\n  " + std::string(name) + std::string(22 - name.size(), ' ') + meanings[i];
  }
  columns += std::string("\n") + Tr("A date stored as 0 has no ISO text.");
  return Paragraphs({
      Tr("CACHE_DIR is the browser's cache folder, with fat.db and the cached files "
         "(M0xxxxxx.EXT). The name fat.db and the names of the cached files are looked up "
         "without regard to case, as the scanner does; a local name that is not a plain DOS "
         "file name names no file."),
      Tr("fat.db is read exactly, as a hash file of the 4.4BSD DB 1.85 library: the header, the "
         "bucket pages, the overflow pages and the big pairs, one page at a time. A damaged "
         "page is reported on standard error and skipped; the rest is still read. The three "
         "bookkeeping pairs (INT_DiskCacheSize, INT_DiskCacheNumber, "
         "INT_ExternalCacheNameString) are no records and are not exported."),
      Tr("Formats (--format):\n"
         "  csv   RFC 4180: a header line with the column names, fields separated by commas, "
         "lines ended by CR LF; a field with a comma, a quote, CR or LF stands between quotes, "
         "with every quote doubled. Missing values are empty.\n"
         "  tsv   a header line, fields separated by tabs, lines ended by LF; in a text \\, "
         "tab, LF and CR are written as \\\\, \\t, \\n and \\r.\n"
         "  json  a JSON object per line, without a header line; the column names as keys; "
         "missing values are null, truth values true or false.\n"
         "Texts of the cache index are Windows-1252 and are written as UTF-8."),
      columns.c_str(),
      Tr("--stale then searches the bytes that fat.db no longer uses (the free space of the "
         "pages, and pages that no chain reaches) for old records: deleted records and old "
         "versions of records that were stored again. They come after all live records, with "
         "status stale; an old record that a newer one was written over, and a copy equal to a "
         "live record or to an old record already found, are left out. An old record is only "
         "looked for within one page."),
      Tr("For a large fat.db (from 4 MiB on) standard error shows the percentage of pages "
         "read, only when it is a terminal."),
      Tr("Exit status: 0 everything read and written; 1 no cache index (no readable "
         "CACHE_DIR/fat.db); 2 fat.db is damaged and was read in part (a line on standard "
         "error per damage), or the output could not be written; 64 a wrong command line."),
  });
}

}  // namespace

int RunList(const ListOptions& options, const ExportContext& context) {
  Progress progress(context.err, context.err_is_terminal);
  RowWriter writer(options, context, progress);
  cacheindex::ReadOptions read_options;
  read_options.stale = options.stale;
  const ListingResult result =
      options.one_thread
          ? ListCache(*context.env, options.cache_directory, read_options, writer)
          : ListCacheOnTwoThreads(*context.env, options.cache_directory, read_options, writer);
  progress.Clear();
  if (result.status == ListingStatus::kNoIndex) {
    std::fputs(NoIndexLine(result.index_path).c_str(), context.err);
    return kExitNoCacheIndex;
  }
  if (context.Cancelled()) return kExitCancelled;
  if (!writer.Finish()) {
    PrintMessage(context.err, Tr("file error: standard output"));
    return kExitDamaged;
  }
  return result.status == ListingStatus::kDamaged ? kExitDamaged : kExitOk;
}

void AddListCommand(CLI::App& app, const ExportContext& context, int* status) {
  auto options = std::make_shared<ListOptions>();
  auto format = std::make_shared<std::string>("csv");
  CLI::App* list = app.add_subcommand(
      "list", Tr("Writes a line per record of the cache index CACHE_DIR/fat.db to standard output: "
                 "address, cached file, types, dates and the place in fat.db."));
  list->add_option("CACHE_DIR", options->cache_directory, Tr("the cache folder with fat.db"))
      ->required();
  list->add_option("--format", *format, Tr("csv (the default), json or tsv"))
      ->type_name(kFormatNames)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  list->add_flag("--stale", options->stale, Tr("also old records from unused bytes (see below)"));
  list->footer(HelpText());
  list->callback([options, format, &context, status] {
    const std::optional<RowFormat> named = RowFormatNamed(*format);
    if (!named) throw ChoiceError("--format", *format, kFormatNames);
    options->format = *named;
    *status = RunList(*options, context);
  });
}

}  // namespace zevro::exporter
