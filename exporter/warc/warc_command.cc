#include "exporter/warc/warc_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>

#include "exporter/common/command_line.h"
#include "exporter/common/exit_status.h"
#include "exporter/common/file_pieces.h"
#include "exporter/common/iso_date.h"
#include "exporter/common/live_records.h"
#include "exporter/common/messages.h"
#include "exporter/common/progress.h"
#include "exporter/common/run_summary.h"
#include "exporter/common/url_resolver.h"
#include "exporter/warc/gzip_members.h"
#include "exporter/warc/http_head.h"
#include "exporter/warc/warc_record.h"
#include "platform/output_tree.h"

namespace zevro::exporter {
namespace {

// A cached file up to this size is read once, into memory; a larger one
// three times: for its size and payload digest, for the block digest (whose
// head, which names the size, comes first) and to be written.
constexpr uint64_t kPayloadInMemory = 64 * 1024 * 1024;
constexpr char kSoftware[] = "zevexport (Zevro)";

constexpr char kDateForm[] = "YYYY-MM-DDThh:mm:ssZ";

// The paragraphs of the help below the list of arguments.
std::string HelpText() {
  return Paragraphs({
      // xgettext:no-c-format
      Tr("First a warcinfo record, then a response record per live record of CACHE_DIR/fat.db "
         "whose cached file is there (a regular file, not a link), in the order of fat.db. "
         "WARC-Target-URI is the address as stored (characters that a URI may not hold as %XX); "
         "WARC-Date the date of the last visit, else of the last change, else that of the "
         "warcinfo record. The block is an HTTP/1.0 response built from the record (status 200, "
         "Content-Type with charset, Content-Encoding, Content-Length of the file, "
         "Last-Modified) with the cached file as its content; WARC-Block-Digest and "
         "WARC-Payload-Digest are SHA-1 in base32. The answer to a form (POST) gets a request "
         "record before it with the method, the address and the stored POST header lines. "
         "Every record is a gzip member of its own."),
      Tr("WARC-Record-ID is always the same for the same cache; two runs give the same file, "
         "but for the date of the warcinfo record. --date fixes it (YYYY-MM-DDThh:mm:ssZ). The "
         "file is written under a temporary name and put in its place only when whole; a link "
         "under the name is replaced, not followed."),
      Tr("On a terminal, standard error shows the progress and, at the end, a summary: "
         "records, responses, damaged pages of fat.db and where the WARC file is (--quiet "
         "leaves both out)."),
      Tr("Exit status: 0 everything read and written; 1 no cache index; 2 the cache index is "
         "damaged and was read in part, a cached file could not be read (its record is then "
         "missing, as is a record without an address), or the WARC file could not be written "
         "(a line per fault on standard error); 64 a wrong command line."),
  });
}

int64_t Now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The bytes of one cached file: held whole, or read again when written.
class Payload {
 public:
  Payload(Env& env, const std::string& path) : env_(env), path_(path) {}

  // Reads the file once: its digest and size, and its bytes when small.
  bool Measure() {
    Sha1 sha1;
    size_ = 0;
    held_ = true;
    bytes_.clear();
    const bool read = ReadInPieces(env_, path_, [&](std::string_view piece) {
      sha1.Update(piece);
      size_ += piece.size();
      if (held_ && size_ <= kPayloadInMemory) {
        bytes_.append(piece);
      } else {
        held_ = false;
        bytes_.clear();
      }
      return true;
    });
    digest_ = sha1.Finish();
    return read;
  }

  uint64_t size() const { return size_; }
  const Sha1Bytes& digest() const { return digest_; }

  // Hands the bytes measured to `take`; false when the file no longer
  // holds them.
  bool Write(const std::function<bool(std::string_view)>& take) {
    if (held_) return take(bytes_);
    Sha1 sha1;
    uint64_t left = size_;
    const bool read = ReadInPieces(env_, path_, [&](std::string_view piece) {
      if (piece.size() > left) piece = piece.substr(0, static_cast<size_t>(left));
      sha1.Update(piece);
      left -= piece.size();
      return take(piece) && left > 0;
    });
    (void)read;  // a read that failed leaves bytes missing
    return left == 0 && sha1.Finish() == digest_;
  }

 private:
  Env& env_;
  const std::string& path_;
  std::string bytes_;
  bool held_ = true;
  uint64_t size_ = 0;
  Sha1Bytes digest_{};
};

class WarcFile {
 public:
  WarcFile(const WarcOptions& options, const ExportContext& context, OutputFile& out,
           const Sha1Bytes& space)
      : options_(options), context_(context), gzip_(out), space_(space) {}

  bool WriteInfo(const std::string& file_name, int64_t date) {
    info_id_ = RecordId(space_, "warcinfo");
    info_date_ = IsoDateOfTime(date);
    std::string block;
    block += "software: " + HeaderValue(kSoftware) + "\r\n";
    block += "format: WARC File Format 1.1\r\n";
    block += "description: " +
             HeaderValue("De live records van de cache-index " + options_.cache_directory +
                         "/fat.db, met hun bewaarde bestanden") +
             "\r\n";
    return WriteWhole(
        {
            {"WARC-Type", "warcinfo"},
            {"WARC-Record-ID", info_id_},
            {"WARC-Date", info_date_},
            {"WARC-Filename", file_name},
            {"Content-Type", "application/warc-fields"},
        },
        block);
  }

  // The request (for a POST record) and the response of one record; false
  // when the file could not be read or written (`written` tells which).
  bool WriteRecord(const LiveRecord& live, bool* written) {
    *written = true;
    Payload payload(*context_.env, live.file.path);
    if (!payload.Measure()) return false;
    const cacheindex::CacheRecord& record = live.record;
    const std::string target = WithUnfitBytesEscaped(record.url);
    const int32_t seconds = record.last_accessed != 0 ? record.last_accessed : record.last_modified;
    const std::string date = seconds != 0 ? IsoDate(seconds) : info_date_;
    const std::string place = std::to_string(live.offset);
    std::string request_id;
    if (record.has_post()) {
      request_id = RecordId(space_, "request " + place);
      if (!WriteWhole(
              {
                  {"WARC-Type", "request"},
                  {"WARC-Record-ID", request_id},
                  {"WARC-Warcinfo-ID", info_id_},
                  {"WARC-Date", date},
                  {"WARC-Target-URI", target},
                  {"Content-Type", "application/http; msgtype=request"},
              },
              RequestHead(record))) {
        *written = false;
        return false;
      }
    }
    const std::string head = ResponseHead(record, payload.size());
    // The block's digest: the head's bytes, then the payload's.
    Sha1 block_sha1;
    block_sha1.Update(head);
    if (!payload.Write([&](std::string_view piece) {
          block_sha1.Update(piece);
          return true;
        })) {
      return false;
    }
    std::vector<WarcField> fields = {
        {"WARC-Type", "response"},
        {"WARC-Record-ID", RecordId(space_, "response " + place)},
        {"WARC-Warcinfo-ID", info_id_},
    };
    if (!request_id.empty()) fields.push_back({"WARC-Concurrent-To", request_id});
    fields.push_back({"WARC-Date", date});
    fields.push_back({"WARC-Target-URI", target});
    fields.push_back({"Content-Type", "application/http; msgtype=response"});
    fields.push_back({"WARC-Block-Digest", WarcDigest(block_sha1.Finish())});
    fields.push_back({"WARC-Payload-Digest", WarcDigest(payload.digest())});
    fields.push_back({"Content-Length", std::to_string(head.size() + payload.size())});
    if (!gzip_.Add(WarcHeader(fields)) || !gzip_.Add(head)) {
      *written = false;
      return false;
    }
    bool added = true;
    if (!payload.Write([&](std::string_view piece) {
          added = gzip_.Add(piece);
          return added;
        })) {
      *written = added;
      // The record is cut: the file is no longer whole.
      return false;
    }
    if (!gzip_.Add(kWarcRecordEnd) || !gzip_.End()) {
      *written = false;
      return false;
    }
    return true;
  }

 private:
  // A record whose block is held whole: `fields`, then its digest and
  // length, then the block.
  bool WriteWhole(std::vector<WarcField> fields, const std::string& block) {
    Sha1 sha1;
    sha1.Update(block);
    fields.push_back({"WARC-Block-Digest", WarcDigest(sha1.Finish())});
    fields.push_back({"Content-Length", std::to_string(block.size())});
    return gzip_.Add(WarcHeader(fields)) && gzip_.Add(block) && gzip_.Add(kWarcRecordEnd) &&
           gzip_.End();
  }

  const WarcOptions& options_;
  const ExportContext& context_;
  GzipMembers gzip_;
  const Sha1Bytes& space_;
  std::string info_id_;
  std::string info_date_;
};

}  // namespace

int RunWarc(const WarcOptions& options, const ExportContext& context, RunSummary* summary) {
  RunSummary unused;
  RunSummary& made = summary != nullptr ? *summary : unused;
  const LiveRecords live = ReadLiveRecords(options.cache_directory, context);
  made.records = live.records.size();
  made.damaged_pages = live.damaged_pages;
  if (live.status == ListingStatus::kNoIndex) return kExitNoCacheIndex;
  if (context.Cancelled()) return kExitCancelled;
  bool failed = live.status == ListingStatus::kDamaged;

  // The name space of the record ids: the cache index's own digest.
  Sha1 index_sha1;
  if (!ReadInPieces(
          *context.env, live.index_path,
          [&](std::string_view piece) {
            index_sha1.Update(piece);
            return true;
          },
          Links::kFollow)) {
    PrintMessage(context.err, Tr("%s cannot be read"), live.index_path.c_str());
    return kExitDamaged;
  }
  const Sha1Bytes space = index_sha1.Finish();

  const size_t slash = options.out_path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : options.out_path.substr(0, slash);
  const std::string name =
      slash == std::string::npos ? options.out_path : options.out_path.substr(slash + 1);
  auto write_failed = [&] {
    PrintMessage(context.err, Tr("file error: %s cannot be written"), options.out_path.c_str());
    return kExitDamaged;
  };
  std::unique_ptr<OutputTree> tree = OpenOutputTree(directory, false);
  std::unique_ptr<OutputFile> out =
      tree != nullptr && IsSingleComponent(name) ? tree->Create({}, name) : nullptr;
  if (out == nullptr) return write_failed();

  WarcFile warc(options, context, *out, space);
  if (!warc.WriteInfo(name, options.date.value_or(Now()))) return write_failed();
  Progress progress(context.err, context.err_is_terminal, Tr("of the records written"));
  progress.StartAlways();
  for (size_t i = 0; i < live.records.size(); ++i) {
    // The file is left unfinished: its temporary file goes with `out`.
    if (context.Cancelled()) return kExitCancelled;
    const LiveRecord& record = live.records[i];
    if (record.HasFile() && record.record.url.empty()) {
      // A response without a target URI is no WARC record.
      progress.Clear();
      PrintMessage(context.err, Tr("%s: the record has no address and is not in the WARC file"),
                   record.file.path.c_str());
      failed = true;
    } else if (record.HasFile()) {
      bool written = true;
      if (warc.WriteRecord(record, &written)) {
        ++made.written;
      } else {
        progress.Clear();
        if (!written) return write_failed();
        PrintMessage(context.err,
                     Tr("%s: the cached file cannot be read and is not in the WARC file"),
                     record.file.path.c_str());
        failed = true;
      }
    }
    progress.Update(i + 1, live.records.size());
    context.Report(JobStage::kWriting, i + 1, live.records.size());
  }
  progress.Clear();
  if (!out->Commit()) return write_failed();
  made.output = options.out_path;
  return failed ? kExitDamaged : kExitOk;
}

void AddWarcCommand(CLI::App& app, const ExportContext& context, int* status) {
  auto options = std::make_shared<WarcOptions>();
  auto date = std::make_shared<std::string>();
  CLI::App* warc = app.add_subcommand(
      "warc", Tr("Writes the cache as a WARC file (WARC 1.1, gzip per record) for the replay "
                 "tools of web archives."));
  warc->add_option("CACHE_DIR", options->cache_directory, Tr("the cache folder with fat.db"))
      ->required();
  warc->add_option("OUT", options->out_path, Tr("the WARC file, for example cache.warc.gz"))
      ->required();
  CLI::Option* date_given =
      warc->add_option(
              "--date", *date,
              Tr("the date of the warcinfo record, YYYY-MM-DDThh:mm:ssZ (by default: now)"))
          ->type_name(kDateForm)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  warc->add_flag("--quiet", options->quiet,
                 Tr("no progress and no summary on standard error, only faults"));
  warc->footer(HelpText());
  warc->callback([options, date, date_given, &context, status] {
    if (date_given->count() != 0) {
      options->date = ParseIsoDate(*date);
      if (!options->date) {
        throw UsageError(
            Formatted(Tr("--date: %s is no date of the form %s"), date->c_str(), kDateForm));
      }
    }
    ExportContext run = context;
    if (options->quiet) run.err_is_terminal = false;
    RunSummary summary;
    *status = RunWarc(*options, run, &summary);
    PrintSummary(run, summary, WarcSummaryText(summary));
  });
}

}  // namespace zevro::exporter
