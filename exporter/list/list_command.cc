#include "exporter/list/list_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "exporter/common/cache_listing.h"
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

constexpr char kListDescription[] =
    "Schrijft een regel per record van de cache-index CACHE_DIR/fat.db naar de standaarduitvoer: "
    "adres, bewaard bestand, typen, datums en de plaats in fat.db.";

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

std::string HelpText() {
  std::string text =
      "\nCACHE_DIR is de cachemap van de browser, met fat.db en de bewaarde bestanden "
      "(M0xxxxxx.EXT). De naam fat.db en de namen van de bewaarde bestanden worden gezocht "
      "zonder op hoofdletters te letten, zoals de scanner dat doet; een lokale naam die geen "
      "gewone DOS-bestandsnaam is, noemt geen bestand.\n\n"
      "fat.db wordt exact gelezen, als hash-bestand van de 4.4BSD DB 1.85-bibliotheek: de kop, "
      "de bucketpagina's, de overlooppagina's en de grote paren, een pagina tegelijk. Een "
      "beschadigde pagina wordt op de standaardfout gemeld en overgeslagen; de rest wordt nog "
      "gelezen. De drie boekhoudparen (INT_DiskCacheSize, INT_DiskCacheNumber, "
      "INT_ExternalCacheNameString) zijn geen records en worden niet uitgevoerd.\n\n"
      "Formaten (--format):\n"
      "  csv   RFC 4180: een kopregel met de kolomnamen, velden gescheiden door komma's, regels "
      "afgesloten met CR LF; een veld met een komma, een aanhalingsteken, CR of LF staat tussen "
      "aanhalingstekens, met elk aanhalingsteken verdubbeld. Ontbrekende waarden zijn leeg.\n"
      "  tsv   een kopregel, velden gescheiden door tabs, regels afgesloten met LF; in een tekst "
      "worden \\, tab, LF en CR geschreven als \\\\, \\t, \\n en \\r.\n"
      "  json  een JSON-object per regel, zonder kopregel; de kolomnamen als sleutels; "
      "ontbrekende waarden zijn null, waarheidswaarden true of false.\n"
      "Teksten uit de cache-index zijn Windows-1252 en worden als UTF-8 geschreven.\n\n"
      "Kolommen, in deze volgorde:\n";
  for (const Column& column : kColumns) {
    text += "  " + std::string(column.name) + std::string(22 - column.name.size(), ' ') +
            std::string(column.meaning) + "\n";
  }
  text +=
      "Een datum die als 0 is opgeslagen heeft geen ISO-tekst.\n\n"
      "--stale zoekt daarna in de bytes die fat.db niet meer gebruikt (de vrije ruimte van de "
      "pagina's en pagina's die geen keten bereikt) naar oude records: verwijderde records en "
      "oude versies van records die opnieuw zijn opgeslagen. Ze komen na alle live records, met "
      "status stale; een kopie die gelijk is aan een live record of aan een al gevonden oud "
      "record wordt weggelaten. Een oud record wordt alleen binnen een pagina gezocht.\n\n"
      "Bij een grote fat.db (vanaf 4 MiB) toont de standaardfout het percentage gelezen "
      "pagina's, alleen als het een terminal is.\n\n"
      "Afsluitstatus: 0 alles gelezen en geschreven; 1 geen cache-index (geen leesbare "
      "CACHE_DIR/fat.db); 2 fat.db is beschadigd en deels gelezen (een regel op de "
      "standaardfout per beschadiging), of de uitvoer kon niet worden geschreven; 64 een "
      "verkeerde aanroep.";
  return text;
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
  CLI::App* list = app.add_subcommand("list", kListDescription);
  list->add_option("CACHE_DIR", options->cache_directory, "de cachemap met fat.db")->required();
  list->add_option("--format", *format, "csv (standaard), json of tsv")
      ->check(CLI::IsMember({"csv", "json", "tsv"}));
  list->add_flag("--stale", options->stale, "ook oude records uit ongebruikte bytes (zie onder)");
  list->footer(HelpText());
  list->callback([options, format, &context, status] {
    options->format = RowFormatNamed(*format).value_or(RowFormat::kCsv);
    *status = RunList(*options, context);
  });
}

}  // namespace zevro::exporter
