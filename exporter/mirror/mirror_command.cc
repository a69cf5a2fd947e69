#include "exporter/mirror/mirror_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "exporter/common/exit_status.h"
#include "exporter/common/file_pieces.h"
#include "exporter/common/live_records.h"
#include "exporter/common/messages.h"
#include "exporter/common/progress.h"
#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/mirror_report.h"
#include "exporter/mirror/page_rewriter.h"
#include "exporter/search/html_tree.h"
#include "exporter/search/page_text.h"
#include "exporter/search/word_index.h"
#include "platform/output_tree.h"
#include "platform/scratch_file.h"

namespace zevro::exporter {
namespace {

constexpr char kMirrorDescription[] =
    "Maakt van de cache een archief om offline te bekijken: een kopie van elk bewaard bestand "
    "in OUT_DIR/site, met de links van de pagina's naar de kopieën, en het overzicht "
    "OUT_DIR/index.html.";

constexpr char kMirrorHelp[] =
    "\nElk live record van CACHE_DIR/fat.db waarvan het bewaarde bestand er is (een gewoon "
    "bestand, geen link), wordt gekopieerd naar OUT_DIR/site/HOST/PAD, met het adres als "
    "naam: letters, cijfers en - _ . ~ ! $ & ' ( ) + , ; = @ blijven staan, elk ander teken "
    "(ook %) wordt %XX; een vraagdeel (?...) hoort bij de naam, een adres dat op / eindigt "
    "heet index; een pagina krijgt .html als haar naam niet op .htm of .html eindigt (zo ook "
    ".gif, .jpg, .png, .css, .js, .txt, .xbm). Namen die alleen in hoofdletters verschillen "
    "krijgen ~2, ~3, ... zodat elke kopie een eigen bestand houdt, ook op een schijf die "
    "hoofdletters niet onderscheidt. Een te lange naam wordt ingekort en krijgt %% en een "
    "hashwaarde.\n\n"
    "In elke HTML-pagina worden de adressen van links, plaatjes, frames, achtergronden, "
    "image maps, stijlbladen, scripts en een META-refresh opgelost tegen het adres van de "
    "pagina (en haar BASE); staat het doel in de cache, dan wijst het adres naar de kopie. "
    "Alle andere adressen en alle andere bytes van de pagina blijven zoals ze waren. Een "
    "BASE HREF wijst daarna naar de map van de spiegel voor dat adres.\n\n"
    "OUT_DIR/index.html toont alle live records in een tabel (titel, adres, type, grootte, "
    "laatst bezocht, laatst gewijzigd, bewaard bestand): klik op een kolomkop om te sorteren, "
    "typ in het zoekveld om te filteren. Woorden in het tweede zoekveld vinden de pagina's die "
    "ze alle bevatten, zonder op hoofdletters en accenten te letten, elk met een stukje tekst "
    "rond de eerste treffer; de woordenlijst daarvoor staat in OUT_DIR/search. Erboven staat een "
    "grafiek van de bezochte pagina's per dag of week. De pagina werkt vanaf de schijf, zonder "
    "netwerk.\n\n"
    "Er wordt niets buiten OUT_DIR geschreven en niets via een link: een link in OUT_DIR "
    "wordt vervangen, niet gevolgd. Op een terminal toont de standaardfout de voortgang.\n\n"
    "Afsluitstatus: 0 alles gelezen en geschreven; 1 geen cache-index; 2 de cache-index is "
    "beschadigd en deels gelezen, of een bestand kon niet worden gelezen of geschreven (een "
    "regel per fout op de standaardfout); 64 een verkeerde aanroep.";

bool IsPageRecord(const cacheindex::CacheRecord& record) {
  return IsPage(
      record.content_type ? std::optional<std::string_view>(*record.content_type) : std::nullopt,
      record.local_name.value_or(""));
}

// The copies of the mirror as the page rewriter looks them up: the first
// record of an address that is no form's answer (POST), by its normalised
// address.
class MirrorLinks final : public PageLinks {
 public:
  MirrorLinks(const MirrorLayout& layout, const LiveRecords& live,
              const std::vector<size_t>& copies)
      : layout_(layout) {
    for (size_t k = 0; k < copies.size(); ++k) {
      const cacheindex::CacheRecord& record = live.records[copies[k]].record;
      if (record.has_post()) continue;
      if (std::optional<std::string> key = UrlKey(record.url)) by_key_.emplace(*key, k);
    }
  }

  const CopyPlace* CopyOf(const std::string& key) const override {
    const auto found = by_key_.find(key);
    return found == by_key_.end() ? nullptr : &layout_.PlaceOf(found->second);
  }

  Folder FolderOfDirectory(const std::string& key) const override {
    return layout_.FolderOfDirectory(key);
  }

 private:
  const MirrorLayout& layout_;
  std::unordered_map<std::string, size_t> by_key_;
};

class Mirror {
 public:
  // `progress` is wiped before each error line.
  Mirror(const MirrorOptions& options, const ExportContext& context, OutputTree& tree,
         Progress& progress)
      : options_(options), context_(context), tree_(tree), progress_(progress) {}

  // Writes the copy of a record to `place`; the text its rewriting read,
  // for a page that was read.
  bool Copy(const LiveRecord& live, const CopyPlace& place, const PageLinks& links,
            std::optional<PageText>* text) {
    std::unique_ptr<OutputFile> out = tree_.Create(SitePath(place.folder), place.name);
    if (out == nullptr) return WriteFailed(place);
    if (IsPageRecord(live.record)) {
      std::string page;
      bool too_large = false;
      const bool read = ReadInPieces(*context_.env, live.file.path, [&](std::string_view piece) {
        if (page.size() + piece.size() > kMaxParsedPage) {
          too_large = true;
          return false;
        }
        page.append(piece);
        return true;
      });
      if (read) {
        RewrittenPage rewritten = RewritePage(page, live.record.url, place.folder, links);
        if (rewritten.read) *text = std::move(rewritten.text);
        if (!out->Append(rewritten.bytes) || !out->Commit()) return WriteFailed(place);
        return true;
      }
      if (!too_large) return ReadFailed(live);
    }
    bool written = true;
    const bool read = ReadInPieces(*context_.env, live.file.path, [&](std::string_view piece) {
      written = out->Append(piece);
      return written;
    });
    if (!written) return WriteFailed(place);
    if (!read) return ReadFailed(live);
    if (!out->Commit()) return WriteFailed(place);
    return true;
  }

  // Adds the text of a copied record to the index.
  bool Index(const LiveRecord& live, PageText* read, uint32_t row, WordIndexWriter& index,
             std::string* title) {
    bool unreadable = false;
    std::optional<PageText> text =
        CachedFileText(*context_.env, live.file.path, live.record, &unreadable, read);
    if (unreadable) return ReadFailed(live);
    if (!text) return true;
    *title = std::move(text->title);
    return index.Add(row, text->text) || IndexFailed();
  }

  bool IndexFailed() {
    progress_.Clear();
    PrintMessage(context_.err, Tr("file error: %s/%s cannot be written"),
                 options_.out_directory.c_str(), std::string(kSearchFolder).c_str());
    return false;
  }

  bool WriteReport(const std::vector<ReportRow>& rows) {
    std::unique_ptr<OutputFile> out = tree_.Create({}, kReportFileName);
    if (out == nullptr || !out->Append(ReportPage(rows, options_.cache_directory)) ||
        !out->Commit()) {
      PrintMessage(context_.err, Tr("file error: %s/%s cannot be written"),
                   options_.out_directory.c_str(), kReportFileName);
      return false;
    }
    return true;
  }

 private:
  static std::vector<std::string> SitePath(const Folder& folder) {
    std::vector<std::string> path = {std::string(kSiteFolder)};
    path.insert(path.end(), folder.begin(), folder.end());
    return path;
  }

  bool WriteFailed(const CopyPlace& place) {
    progress_.Clear();
    std::string path = options_.out_directory + "/" + std::string(kSiteFolder);
    for (const std::string& folder : place.folder) path += "/" + folder;
    path += "/" + place.name;
    PrintMessage(context_.err, Tr("file error: %s cannot be written"), path.c_str());
    return false;
  }

  bool ReadFailed(const LiveRecord& live) {
    progress_.Clear();
    PrintMessage(context_.err, Tr("%s: the cached file cannot be read and is not in the mirror"),
                 live.file.path.c_str());
    return false;
  }

  const MirrorOptions& options_;
  const ExportContext& context_;
  OutputTree& tree_;
  Progress& progress_;
};

// Removes the copies a cancelled run wrote, then their folders that are
// left empty, the deepest first.
void TakeBack(OutputTree& tree, const std::vector<const CopyPlace*>& written) {
  std::vector<std::vector<std::string>> folders;
  for (const CopyPlace* place : written) {
    std::vector<std::string> path = {std::string(kSiteFolder)};
    path.insert(path.end(), place->folder.begin(), place->folder.end());
    tree.Remove(path, place->name);
    for (; !path.empty(); path.pop_back()) folders.push_back(path);
  }
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (std::vector<std::string>& folder : folders) {
    const std::string name = folder.back();
    folder.pop_back();
    tree.Remove(folder, name);
  }
}

}  // namespace

int RunMirror(const MirrorOptions& options, const ExportContext& context) {
  const LiveRecords live = ReadLiveRecords(options.cache_directory, context);
  if (live.status == ListingStatus::kNoIndex) return kExitNoCacheIndex;
  if (context.Cancelled()) return kExitCancelled;
  bool failed = live.status == ListingStatus::kDamaged;
  std::unique_ptr<OutputTree> tree = OpenOutputTree(options.out_directory, true);
  if (tree == nullptr) {
    PrintMessage(context.err, Tr("file error: %s cannot be made or opened"),
                 options.out_directory.c_str());
    return kExitDamaged;
  }

  std::vector<size_t> copies;
  std::vector<LayoutInput> inputs;
  for (size_t i = 0; i < live.records.size(); ++i) {
    if (!live.records[i].HasFile()) continue;
    copies.push_back(i);
    const cacheindex::CacheRecord& record = live.records[i].record;
    inputs.push_back({record.url, record.content_type ? std::string_view(*record.content_type)
                                                      : std::string_view()});
  }
  const MirrorLayout layout(inputs);
  const MirrorLinks links(layout, live, copies);

  std::vector<ReportRow> rows(live.records.size());
  Progress progress(context.err, context.err_is_terminal, Tr("of the files written"));
  progress.StartAlways();
  Mirror mirror(options, context, *tree, progress);
  WordIndexWriter index(OpenScratchFile(options.out_directory));
  bool index_failed = false;
  // Folder by folder, so that each folder is opened once.
  std::vector<size_t> order(copies.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&layout](size_t a, size_t b) {
    return layout.PlaceOf(a).folder < layout.PlaceOf(b).folder;
  });
  std::vector<const CopyPlace*> written;
  for (size_t done = 0; done < order.size(); ++done) {
    if (context.Cancelled()) {
      progress.Clear();
      TakeBack(*tree, written);
      return kExitCancelled;
    }
    const size_t k = order[done];
    const LiveRecord& record = live.records[copies[k]];
    ReportRow& row = rows[copies[k]];
    std::optional<PageText> text;
    if (mirror.Copy(record, layout.PlaceOf(k), links, &text)) {
      row.href = MirrorHref(layout.PlaceOf(k));
      if (text) row.title = text->title;
      if (!index_failed && !mirror.Index(record, text ? &*text : nullptr,
                                         static_cast<uint32_t>(copies[k]), index, &row.title)) {
        failed = true;
        index_failed = !index.ok();
      }
      written.push_back(&layout.PlaceOf(k));
    } else {
      failed = true;
    }
    progress.Update(done + 1, copies.size());
    context.Report(JobStage::kWriting, done + 1, copies.size());
  }
  progress.Clear();

  for (size_t i = 0; i < live.records.size(); ++i) {
    const cacheindex::CacheRecord& record = live.records[i].record;
    ReportRow& row = rows[i];
    row.url = record.url;
    row.content_type = record.content_type.value_or("");
    row.size = record.content_length;
    row.last_visited = record.last_accessed;
    row.last_changed = record.last_modified;
    row.file_present = live.records[i].HasFile();
    row.is_page = IsPageRecord(record);
  }
  if (!index_failed && !index.Finish(static_cast<uint32_t>(rows.size()), *tree)) {
    failed = true;
    mirror.IndexFailed();
  }
  if (!mirror.WriteReport(rows)) failed = true;
  return failed ? kExitDamaged : kExitOk;
}

void AddMirrorCommand(CLI::App& app, const ExportContext& context, int* status) {
  auto options = std::make_shared<MirrorOptions>();
  CLI::App* mirror = app.add_subcommand("mirror", kMirrorDescription);
  mirror->add_option("CACHE_DIR", options->cache_directory, "de cachemap met fat.db")->required();
  mirror
      ->add_option("OUT_DIR", options->out_directory,
                   "de map van de spiegel; wordt gemaakt als ze er niet is")
      ->required();
  mirror->footer(kMirrorHelp);
  mirror->callback([options, &context, status] { *status = RunMirror(*options, context); });
}

}  // namespace zevro::exporter
