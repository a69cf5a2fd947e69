/*
 * Writes the live records of a cache index as one WARC file. RunWarc opens OUT and lets
 * StreamLiveRecords drive the work through two callbacks: one hashes the index file and makes the
 * WarcFile, which must happen first, and the other hands it the listed records. A cached file is
 * read into a Payload before any byte of its record goes out, because the WARC header in front
 * names its length and digests. A fault of a single cached file leaves out its record and changes
 * the exit status, while a failing output ends the run. Only Commit, near the end, makes the
 * result final.
 */
#include "exporter/warc/warc_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>

#include "exporter/common/cache_guard.h"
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
#include "platform/named_output.h"
#include "platform/real_path.h"
#include "platform/scratch_file.h"

namespace zevro::exporter {
namespace {

// A cached file up to this size is held in memory until it is written; a
// larger one in a scratch file.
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
         "but for the date of the warcinfo record. --date fixes it (YYYY-MM-DDThh:mm:ssZ). A "
         "record goes out only once its bytes are known and match its header lines: a file that "
         "cannot be read whole (also one that becomes shorter while it is read) is left out, "
         "with a line on standard error."),
      Tr("OUT - is standard output. A device, FIFO or pipe (/dev/null, /dev/stdout) is written "
         "as it is; a regular file, also when OUT is a link to one, is written under a "
         "temporary name beside it and put in its place only when whole, with the permissions "
         "of the file it replaces (a link stays a link). Nothing is written to a terminal, and "
         "OUT may not lie in CACHE_DIR (fat.db, a cached file). When nothing could be read from "
         "the cache index, OUT stays as it was. A run that is interrupted (Ctrl-C, SIGTERM, "
         "SIGHUP) removes its temporary files."),
      Tr("On a terminal, standard error shows the progress and, at the end, a summary: "
         "records, responses, damaged pages of fat.db and where the WARC file is (--quiet "
         "leaves both out)."),
      Tr("Exit status: 0 everything read and written; 1 no cache index; 2 the cache index is "
         "damaged and was read in part or is no hash file, a cached file could not be read (its "
         "record is then missing, as is a record without an address), or the WARC file could "
         "not be written (a line per fault on standard error); 64 a wrong command line, or OUT "
         "lies in the cache or is a terminal."),
  });
}

int64_t Now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The bytes of one cached file, read once and held whole until they are
// written, so that the record's header can name exactly the bytes that
// follow it: in memory up to kPayloadInMemory, beyond that in a private
// scratch file (platform/scratch_file.h) rather than read again from the
// cache, where the file may change between the reads.
class Payload {
 public:
  // kNotOpened and kCut cost only the record of this file; kNoScratch ends the whole run, as
  // WarcFile counts it as a failed output.
  enum class Read {
    kWhole,      // every byte the file held when it was opened
    kNotOpened,  // no regular file to read
    kCut,        // a read failed, or the file became shorter meanwhile
    kNoScratch,  // the scratch file could not be written
  };

  // `scratch_directory`: where a scratch file goes (-1: $TMPDIR, /tmp).
  Payload(Env& env, int scratch_directory) : env_(env), scratch_directory_(scratch_directory) {}

  // Called again for each record, it forgets the file before but keeps the scratch file for reuse.
  // size() and digest() fit the file only after kWhole; otherwise they cover just the pieces that
  // came.
  Read ReadFile(const std::string& path) {
    Sha1 sha1;
    size_ = 0;
    bytes_.clear();
    in_scratch_ = false;
    bool no_scratch = false;
    const PiecesRead read = ReadInPieces(env_, path, [&](std::string_view piece) {
      sha1.Update(piece);
      size_ += piece.size();
      // size_ already counts this piece: a file of exactly 64 MiB stays in memory, and the piece
      // that goes beyond it starts the move to the scratch file.
      if (!in_scratch_ && size_ <= kPayloadInMemory) {
        bytes_.append(piece);
        return true;
      }
      if (!in_scratch_) {
        // Opened at the first large file and reused for later ones. Clear must come before the
        // bytes gathered so far, as Write reads from offset 0; the current piece then follows by
        // the Append below.
        if (scratch_ == nullptr) scratch_ = OpenScratchFile(scratch_directory_);
        if (scratch_ == nullptr || !scratch_->Clear() || !scratch_->Append(bytes_)) {
          no_scratch = true;
          return false;
        }
        ReleaseBytes();
        in_scratch_ = true;
      }
      no_scratch = !scratch_->Append(piece);
      return !no_scratch;
    });
    digest_ = sha1.Finish();
    // The callback's own stop is looked at first; otherwise it could be taken for a fault of the
    // cached file.
    if (no_scratch) return Read::kNoScratch;
    switch (read) {
      case PiecesRead::kWhole:
        return Read::kWhole;
      case PiecesRead::kNotOpened:
        return Read::kNotOpened;
      default:
        return Read::kCut;
    }
  }

  uint64_t size() const { return size_; }
  const Sha1Bytes& digest() const { return digest_; }

  // Hands the bytes read to `take`; false when `take` fails or the scratch
  // file does not give them back.
  bool Write(const std::function<bool(std::string_view)>& take) {
    // Can be called more than once for the same file, as WriteRead does. From memory `take` gets
    // everything in one call, also for an empty file; from the scratch file it gets pieces.
    if (!in_scratch_) return take(bytes_);
    thread_local std::string piece(kFilePiece, '\0');
    for (uint64_t offset = 0; offset < size_;) {
      const int64_t n = scratch_->ReadAt(offset, piece.data(), piece.size());
      // No bytes before size_ is reached counts as a failure, as going on would repeat the same
      // offset for ever. A short read is fine, since the offset moves by what came.
      if (n <= 0 || !take(std::string_view(piece.data(), static_cast<size_t>(n)))) return false;
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }

  // Gives back the memory of a large file once it is written.
  void Done() {
    // Small buffers stay for the next file, so that a run over many small files does not allocate
    // for each.
    if (bytes_.capacity() > kKeptInMemory) ReleaseBytes();
  }

 private:
  static constexpr size_t kKeptInMemory = 4 * kFilePiece;

  void ReleaseBytes() { std::string().swap(bytes_); }

  Env& env_;
  int scratch_directory_;
  std::unique_ptr<ScratchFile> scratch_;
  std::string bytes_;
  // Tells which of bytes_ and scratch_ holds the current file.
  bool in_scratch_ = false;
  uint64_t size_ = 0;
  Sha1Bytes digest_{};
};

// Lays out the WARC records and writes them through one GzipMembers. WriteInfo must come before
// WriteRecord: later records name info_id_, and take info_date_ when they have no date of their
// own.
class WarcFile {
 public:
  // Keeps references to the options, the output and `space`, which must outlive this object.
  WarcFile(const WarcOptions& options, const ExportContext& context, NamedOutput& out,
           const Sha1Bytes& space)
      : options_(options), gzip_(out), space_(space), payload_(*context.env, out.directory()) {}

  enum class Written { kWhole, kNotOpened, kCut, kOutputFailed };

  // `file_name` empty: the file has no name (the standard output).
  bool WriteInfo(const std::string& file_name, int64_t date) {
    info_id_ = RecordId(space_, "warcinfo");
    info_date_ = IsoDateOfTime(date);
    std::string block;
    block += "software: " + HeaderValue(kSoftware) + "\r\n";
    block += "format: WARC File Format 1.1\r\n";
    // The folder's name comes from the command line; HeaderValue keeps a line break in it from
    // adding a line to the block.
    block += "description: " +
             HeaderValue("De live records van de cache-index " + options_.cache_directory +
                         "/fat.db, met hun bewaarde bestanden") +
             "\r\n";
    std::vector<WarcField> fields = {
        {"WARC-Type", "warcinfo"},
        {"WARC-Record-ID", info_id_},
        {"WARC-Date", info_date_},
    };
    if (!file_name.empty()) fields.push_back({"WARC-Filename", file_name});
    fields.push_back({"Content-Type", "application/warc-fields"});
    return WriteWhole(std::move(fields), block);
  }

  // The request (for a POST record) and the response of one record, or
  // nothing of it when its cached file cannot be read whole: each record
  // is begun only once its block is known.
  Written WriteRecord(const ListedRecord& live) {
    switch (payload_.ReadFile(live.file.path)) {
      case Payload::Read::kWhole:
        break;
      case Payload::Read::kNotOpened:
        return Written::kNotOpened;
      case Payload::Read::kCut:
        return Written::kCut;
      case Payload::Read::kNoScratch:
        return Written::kOutputFailed;
    }
    const Written written = WriteRead(live) ? Written::kWhole : Written::kOutputFailed;
    payload_.Done();
    return written;
  }

 private:
  // The records of `live`, whose payload is read.
  bool WriteRead(const ListedRecord& live) {
    const cacheindex::CacheRecord& record = live.record;
    const std::string target = WithUnfitBytesEscaped(record.url);
    // Zero stands for no date. With last_accessed 0 and last_modified 865922435 the record is
    // dated 10 June 1997; with both 0 it gets the date of the warcinfo record.
    const int32_t seconds = record.last_accessed != 0 ? record.last_accessed : record.last_modified;
    const std::string date = seconds != 0 ? IsoDate(seconds) : info_date_;
    // The ids are made from the record's offset in the index rather than its address, which
    // several records may share; the words before it keep the request and the response of one
    // offset apart.
    const std::string place = std::to_string(live.where.offset);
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
        return false;
      }
    }
    // The order is forced: the head names the payload's size, and the block's digest starts with
    // the head. So the payload is gone through here for the digest and again below for the output.
    const std::string head = ResponseHead(record, payload_.size());
    // The block's digest: the head's bytes, then the payload's.
    Sha1 block_sha1;
    block_sha1.Update(head);
    if (!payload_.Write([&](std::string_view piece) {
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
    fields.push_back({"WARC-Payload-Digest", WarcDigest(payload_.digest())});
    // Counts the HTTP head too: a head of 150 bytes and a file of 1000 give 1150, while the
    // Content-Length inside the head says 1000.
    fields.push_back({"Content-Length", std::to_string(head.size() + payload_.size())});
    return gzip_.Add(WarcHeader(fields)) && gzip_.Add(head) &&
           payload_.Write([&](std::string_view piece) { return gzip_.Add(piece); }) &&
           gzip_.Add(kWarcRecordEnd) && gzip_.End();
  }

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
  GzipMembers gzip_;
  const Sha1Bytes& space_;
  Payload payload_;
  std::string info_id_;
  std::string info_date_;
};

}  // namespace

// `summary` may be null. Its output is set only after Commit, so that it names no file that was
// not finished.
int RunWarc(const WarcOptions& options, const ExportContext& context, RunSummary* summary) {
  RunSummary unused;
  RunSummary& made = summary != nullptr ? *summary : unused;
  auto write_failed = [&] {
    PrintMessage(context.err, Tr("file error: %s cannot be written"), options.out_path.c_str());
    return kExitDamaged;
  };
  const CacheGuard guard(*context.env, options.cache_directory);
  const bool to_standard_output = options.out_path == kStandardOutputName;
  // Checked by the planned path before anything is opened, so that a refused OUT is left alone;
  // the second check below covers what the open found.
  if (!to_standard_output &&
      guard.Refuses(PlannedPath(options.out_path), options.out_path, context.err)) {
    return kExitUsage;
  }
  // Text still buffered in context.out must go out first, as the WARC bytes may go straight to its
  // descriptor.
  std::fflush(context.out);
  NamedOutputError error = NamedOutputError::kNone;
  std::unique_ptr<NamedOutput> out = OpenNamedOutput(options.out_path, fileno(context.out), &error);
  if (error == NamedOutputError::kTerminal) {
    PrintMessage(context.err, Tr("a WARC file is not written to a terminal; name a file, or send "
                                 "the output to a file or a pipe"));
    return kExitUsage;
  }
  if (out == nullptr) return write_failed();
  // What the open found (a link to a missing file, the standard output).
  if (!out->real_path().empty() && guard.Refuses(out->real_path(), options.out_path, context.err)) {
    out->Abandon();
    return kExitUsage;
  }

  // The records go out as the cache index is read, one at a time: the
  // warcinfo record first, once the index is known to be a hash file.
  std::optional<WarcFile> warc;
  Sha1Bytes space{};
  // The callbacks can only say stop, so these flags tell the code after the stream why:
  // index_unread abandons OUT and output_failed reports a write error. `failed` does not stop the
  // run; it only turns the exit status into kExitDamaged.
  bool index_unread = false;
  bool output_failed = false;
  bool info_written = false;
  bool failed = false;
  const std::string name = to_standard_output ? "" : LastComponent(options.out_path);
  auto write_info = [&] {
    // Set before the attempt, so that a failed write is not tried again after the stream.
    info_written = true;
    if (!warc->WriteInfo(name, options.date.value_or(Now()))) output_failed = true;
    return !output_failed;
  };
  const LiveRecords live = StreamLiveRecords(
      options.cache_directory, context,
      {.progress_text = Tr("of the records written"), .progress_always = true, .writing = true},
      [&](const ListedRecord& record, Progress& progress) {
        // Waits for the first listed record, with or without a cached file; for an index with
        // none, the call after the stream does it.
        if (!info_written && !write_info()) return false;
        // No fault: a record without its cached file is passed over and the exit status stays.
        if (!HasFile(record.file)) return true;
        if (record.record.url.empty()) {
          // A response without a target URI is no WARC record.
          progress.Clear();
          PrintMessage(context.err, Tr("%s: the record has no address and is not in the WARC file"),
                       record.file.path.c_str());
          failed = true;
          return true;
        }
        const WarcFile::Written written = warc->WriteRecord(record);
        if (written == WarcFile::Written::kOutputFailed) {
          output_failed = true;
          return false;
        }
        if (written == WarcFile::Written::kWhole) {
          ++made.written;
          return true;
        }
        progress.Clear();
        PrintMessage(context.err,
                     written == WarcFile::Written::kCut
                         ? Tr("%s: the cached file cannot be read whole (a read failed, or it "
                              "became shorter) and is not in the WARC file")
                         : Tr("%s: the cached file cannot be read and is not in the WARC file"),
                     record.file.path.c_str());
        failed = true;
        return true;
      },
      [&](const std::string& index_path) {
        // The name space of the record ids: the cache index's own digest.
        Sha1 index_sha1;
        // Read to the end before any record goes out, as the digest enters the record ids.
        // Links::kFollow lets the index itself be a link.
        if (ReadInPieces(
                *context.env, index_path,
                [&](std::string_view piece) {
                  index_sha1.Update(piece);
                  return true;
                },
                Links::kFollow) != PiecesRead::kWhole) {
          PrintMessage(context.err, Tr("%s cannot be read"), index_path.c_str());
          index_unread = true;
          return false;
        }
        space = index_sha1.Finish();
        warc.emplace(options, context, *out, space);
        return true;
      });
  made.records = live.listed;
  made.damaged_pages = live.damaged_pages;
  // Nothing could be read: an existing file stays as it was.
  if (live.status == ListingStatus::kNoIndex) {
    out->Abandon();
    return kExitNoCacheIndex;
  }
  // Tested before the output is judged: a cancelled run may have stopped between two records, and
  // OUT would then lack the rest though the writes succeeded.
  if (context.Cancelled()) {
    out->Abandon();
    return kExitCancelled;
  }
  if (index_unread || !live.readable) {
    out->Abandon();
    return kExitDamaged;
  }
  // write_info runs here when no record was listed, so that such a WARC file still has its
  // warcinfo record. It relies on the returns above, since warc is empty when the index was not
  // read.
  if (output_failed || (!info_written && !write_info())) return write_failed();
  if (live.status == ListingStatus::kDamaged) failed = true;
  if (!out->Commit()) return write_failed();
  made.output = options.out_path;
  return failed ? kExitDamaged : kExitOk;
}

void AddWarcCommand(CLI::App& app, const ExportContext& context, int* status) {
  // Shared because the callback runs while the command line is parsed, after this function has
  // returned. `context` and `status` are not copied and must last until then.
  auto options = std::make_shared<WarcOptions>();
  auto date = std::make_shared<std::string>();
  CLI::App* warc = app.add_subcommand(
      "warc", Tr("Writes the cache as a WARC file (WARC 1.1, gzip per record) for the replay "
                 "tools of web archives."));
  warc->add_option("CACHE_DIR", options->cache_directory, Tr("the cache folder with fat.db"))
      ->required();
  warc->add_option("OUT", options->out_path,
                   Tr("the WARC file, for example cache.warc.gz, or - for standard output"))
      ->required();
  // Kept for its count, which tells a --date that was not given from one with an empty text. Given
  // twice, the last one counts.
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
      // A date that cannot be parsed ends the command here, before RunWarc opens OUT.
      options->date = ParseIsoDate(*date);
      if (!options->date) {
        throw UsageError(
            Formatted(Tr("--date: %s is no date of the form %s"), date->c_str(), kDateForm));
      }
    }
    // A copy, so that --quiet changes this run alone. It acts as if standard error were no
    // terminal, while faults still go to context.err.
    ExportContext run = context;
    if (options->quiet) run.err_is_terminal = false;
    RunSummary summary;
    *status = RunWarc(*options, run, &summary);
    PrintSummary(run, summary, WarcSummaryText(summary));
  });
}

}  // namespace zevro::exporter
