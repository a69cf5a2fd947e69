#include "exporter/warc/warc_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>

#include "exporter/common/exit_status.h"
#include "exporter/common/file_pieces.h"
#include "exporter/common/iso_date.h"
#include "exporter/common/live_records.h"
#include "exporter/common/messages.h"
#include "exporter/common/progress.h"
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

constexpr char kWarcDescription[] =
    "Schrijft de cache als WARC-bestand (WARC 1.1, gzip per record) voor de afspeelprogramma's "
    "van webarchieven.";

constexpr char kWarcHelp[] =
    "\nEerst een warcinfo-record, dan een response-record per live record van "
    "CACHE_DIR/fat.db waarvan het bewaarde bestand er is (een gewoon bestand, geen link), in "
    "de volgorde van fat.db. WARC-Target-URI is het adres zoals opgeslagen (tekens die een URI "
    "niet mag bevatten als %XX); WARC-Date de datum van het laatste bezoek, anders van de "
    "laatste wijziging, anders die van het warcinfo-record. Het blok is een HTTP/1.0-antwoord "
    "dat uit het record is opgebouwd (status 200, Content-Type met charset, "
    "Content-Encoding, Content-Length van het bestand, Last-Modified) met het bewaarde "
    "bestand als inhoud; WARC-Block-Digest en WARC-Payload-Digest zijn SHA-1 in base32. Het "
    "antwoord op een formulier (POST) krijgt ervoor een request-record met de methode, het "
    "adres en de opgeslagen POST-kopregels. Elk record is een eigen gzip-lid.\n\n"
    "WARC-Record-ID is voor dezelfde cache altijd gelijk; twee runs geven hetzelfde bestand, "
    "op de datum van het warcinfo-record na. --date legt die vast (YYYY-MM-DDThh:mm:ssZ). "
    "Het bestand wordt onder een tijdelijke naam geschreven en pas op zijn plaats gezet als "
    "het heel is; een link onder de naam wordt vervangen, niet gevolgd.\n\n"
    "Afsluitstatus: 0 alles gelezen en geschreven; 1 geen cache-index; 2 de cache-index is "
    "beschadigd en deels gelezen, een bewaard bestand kon niet worden gelezen (het record "
    "ontbreekt dan, net als een record zonder adres), of het WARC-bestand kon niet worden "
    "geschreven (een regel per fout op de standaardfout); 64 een verkeerde aanroep.";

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

int RunWarc(const WarcOptions& options, const ExportContext& context) {
  const LiveRecords live = ReadLiveRecords(options.cache_directory, context);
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
      if (!warc.WriteRecord(record, &written)) {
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
  return failed ? kExitDamaged : kExitOk;
}

void AddWarcCommand(CLI::App& app, const ExportContext& context, int* status) {
  auto options = std::make_shared<WarcOptions>();
  auto date = std::make_shared<std::string>();
  CLI::App* warc = app.add_subcommand("warc", kWarcDescription);
  warc->add_option("CACHE_DIR", options->cache_directory, "de cachemap met fat.db")->required();
  warc->add_option("OUT", options->out_path, "het WARC-bestand, bijvoorbeeld cache.warc.gz")
      ->required();
  warc->add_option("--date", *date,
                   "de datum van het warcinfo-record, YYYY-MM-DDThh:mm:ssZ (standaard: nu)")
      ->check(
          [](const std::string& text) {
            return ParseIsoDate(text) ? std::string()
                                      : std::string("geen datum YYYY-MM-DDThh:mm:ssZ: ") + text;
          },
          "YYYY-MM-DDThh:mm:ssZ");
  warc->footer(kWarcHelp);
  warc->callback([options, date, &context, status] {
    if (!date->empty()) options->date = ParseIsoDate(*date);
    *status = RunWarc(*options, context);
  });
}

}  // namespace zevro::exporter
