#include "exporter/mirror/mirror_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "exporter/common/cache_guard.h"
#include "exporter/common/exit_status.h"
#include "exporter/common/file_pieces.h"
#include "exporter/common/live_records.h"
#include "exporter/common/messages.h"
#include "exporter/common/progress.h"
#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_contents.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/mirror_report.h"
#include "exporter/mirror/page_rewriter.h"
#include "platform/output_tree.h"
#include "platform/real_path.h"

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
    "typ in het zoekveld om te filteren. Erboven staat een grafiek van de bezochte pagina's "
    "per dag of week. De pagina werkt vanaf de schijf, zonder netwerk.\n\n"
    "OUT_DIR moet er niet zijn, leeg zijn of een eerdere spiegel van zevexport zijn: die "
    "herkent zevexport aan OUT_DIR/.zevexport.lst, de lijst van de bestanden die hij schreef. "
    "Van een eerdere spiegel worden alleen bestanden op die lijst vervangen, en weggehaald als "
    "deze run ze niet opnieuw schrijft. Staat er iets anders in OUT_DIR, of ligt OUT_DIR in "
    "CACHE_DIR, dan verandert er niets (status 64); een link naar een map als OUT_DIR is die "
    "map. Kan er niets uit de cache-index worden gelezen, dan blijft OUT_DIR zoals het was. Er "
    "wordt niets buiten OUT_DIR geschreven en niets via een link: een link in OUT_DIR wordt "
    "vervangen, niet gevolgd. Wordt de run onderbroken (Ctrl-C, SIGTERM, SIGHUP), dan "
    "verdwijnen zijn tijdelijke bestanden; een latere run ruimt op wat een gestopte run liet "
    "liggen. Op een terminal toont de standaardfout de voortgang.\n\n"
    "Afsluitstatus: 0 alles gelezen en geschreven; 1 geen cache-index; 2 de cache-index is "
    "beschadigd en deels gelezen, of een bestand kon niet worden gelezen of geschreven (een "
    "regel per fout op de standaardfout); 64 een verkeerde aanroep, of OUT_DIR ligt in de cache "
    "of houdt iets anders dan een spiegel.";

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

  // Writes the copy of a record to `place`; its title, for a page.
  bool Copy(const LiveRecord& live, const CopyPlace& place, const PageLinks& links,
            std::string* title) {
    std::unique_ptr<OutputFile> out = tree_.Create(SitePath(place.folder), place.name);
    if (out == nullptr) return WriteFailed(place);
    if (IsPageRecord(live.record)) {
      std::string page;
      bool too_large = false;
      const PiecesRead read =
          ReadInPieces(*context_.env, live.file.path, [&](std::string_view piece) {
            if (page.size() + piece.size() > kMaxRewrittenPage) {
              too_large = true;
              return false;
            }
            page.append(piece);
            return true;
          });
      if (read == PiecesRead::kWhole) {
        RewrittenPage rewritten = RewritePage(page, live.record.url, place.folder, links);
        *title = std::move(rewritten.title);
        if (!out->Append(rewritten.bytes) || !out->Commit()) return WriteFailed(place);
        return true;
      }
      if (!too_large) return ReadFailed(live, read);
    }
    bool written = true;
    const PiecesRead read =
        ReadInPieces(*context_.env, live.file.path, [&](std::string_view piece) {
          written = out->Append(piece);
          return written;
        });
    if (!written) return WriteFailed(place);
    if (read != PiecesRead::kWhole) return ReadFailed(live, read);
    if (!out->Commit()) return WriteFailed(place);
    return true;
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

  bool ReadFailed(const LiveRecord& live, PiecesRead read) {
    progress_.Clear();
    PrintMessage(context_.err,
                 read == PiecesRead::kCut
                     ? Tr("%s: the cached file cannot be read whole (a read failed, or it became "
                          "shorter) and is not in the mirror")
                     : Tr("%s: the cached file cannot be read and is not in the mirror"),
                 live.file.path.c_str());
    return false;
  }

  const MirrorOptions& options_;
  const ExportContext& context_;
  OutputTree& tree_;
  Progress& progress_;
};

// The files the run writes: their paths below OUT_DIR in the order of
// PathBefore, and where each copy's path is among them.
struct WrittenFiles {
  std::vector<std::string> paths;
  std::vector<size_t> of_copy;  // by the copy's index in the layout
};

WrittenFiles FilesWritten(const MirrorLayout& layout, size_t copies) {
  std::vector<std::string> unsorted;
  unsorted.reserve(copies + 1);
  for (size_t k = 0; k < copies; ++k) {
    const CopyPlace& place = layout.PlaceOf(k);
    std::string path(kSiteFolder);
    for (const std::string& folder : place.folder) path += "/" + folder;
    unsorted.push_back(path + "/" + place.name);
  }
  unsorted.emplace_back(kReportFileName);
  std::vector<size_t> order(unsorted.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return PathBefore(unsorted[a], unsorted[b]); });
  WrittenFiles files;
  files.paths.reserve(order.size());
  files.of_copy.resize(copies);
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] < copies) files.of_copy[order[i]] = i;
    files.paths.push_back(std::move(unsorted[order[i]]));
  }
  return files;
}

std::string JoinedPath(const std::vector<std::string>& directories, const std::string& name) {
  std::string path;
  for (const std::string& directory : directories) path += directory + "/";
  return path + name;
}

// The marker, written as a file of the tree.
class MarkerWriter {
 public:
  explicit MarkerWriter(OutputTree& tree) : out_(tree.Create({}, kMarkerFileName)) {
    buffer_.append(kMarkerFirstLine);
    buffer_ += '\n';
  }
  void Add(const std::string& path) {
    buffer_ += path;
    buffer_ += '\n';
    if (buffer_.size() >= kFilePiece) Flush();
  }
  bool Commit() { return Flush() && out_->Commit(); }

 private:
  bool Flush() {
    ok_ = ok_ && out_ != nullptr && out_->Append(buffer_);
    buffer_.clear();
    return ok_;
  }

  std::unique_ptr<OutputFile> out_;
  std::string buffer_;
  bool ok_ = true;
};

// What an existing OUT_DIR holds, looked at before anything is written.
struct Examination {
  enum { kMirror, kForeign, kBadMarker, kUnreadable } result = kMirror;
  bool marked = false;  // an earlier mirror's marker is there
  std::string foreign;  // the first entry that is not the mirror's
  std::vector<std::pair<std::vector<std::string>, std::string>> stale;  // temporary files left
};

Examination Examine(OutputTree& tree) {
  Examination examined;
  const std::unique_ptr<ReadableFile> marker_file = tree.Open(kMarkerFileName);
  examined.marked = marker_file != nullptr;
  MarkerLines marker(marker_file.get());
  ContentsCheck check(marker);
  const bool walked = tree.Walk([&](const std::vector<std::string>& directories,
                                    const std::string& name, OutputTree::EntryKind kind) {
    using Kind = OutputTree::EntryKind;
    if (kind == Kind::kTemporary) return OutputTree::WalkStep::kSkip;
    if (kind == Kind::kStaleTemporary) {
      examined.stale.emplace_back(directories, name);
      return OutputTree::WalkStep::kSkip;
    }
    if (directories.empty() && name == kMarkerFileName) return OutputTree::WalkStep::kSkip;
    const std::string path = JoinedPath(directories, name);
    if (check.Visit(path) == ContentsCheck::Verdict::kForeign) {
      examined.foreign = path;
      return OutputTree::WalkStep::kStop;
    }
    return OutputTree::WalkStep::kEnter;
  });
  if (examined.foreign.empty() && walked && check.Finish()) return examined;
  if (!marker.valid()) {
    examined.result = Examination::kBadMarker;
  } else if (!examined.foreign.empty()) {
    examined.result = Examination::kForeign;
  } else {
    examined.result = Examination::kUnreadable;
  }
  return examined;
}

// Removes the files at `paths` below OUT_DIR, then each of their folders
// that this leaves empty, the deepest first.
void RemoveFiles(OutputTree& tree, const std::vector<std::string>& paths) {
  std::vector<std::vector<std::string>> folders;
  for (const std::string& path : paths) {
    std::vector<std::string> components = PathComponents(path);
    const std::string name = std::move(components.back());
    components.pop_back();
    tree.Remove(components, name);
    for (; !components.empty(); components.pop_back()) folders.push_back(components);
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

// The files the marker on disk lists that `files` does not: those that
// only the earlier run wrote.
std::vector<std::string> EarlierOnly(OutputTree& tree, const WrittenFiles& files) {
  const std::unique_ptr<ReadableFile> marker_file = tree.Open(kMarkerFileName);
  MarkerLines marker(marker_file.get());
  std::vector<std::string> earlier;
  MergeLists(marker, files.paths, [&](const std::string& path, ListedIn where) {
    if (where == ListedIn::kOld) earlier.push_back(path);
  });
  return earlier;
}

// Takes back what a cancelled run wrote: each file of `written` under a
// name that the earlier mirror did not list (`earlier`), and the folders
// this leaves empty; the marker then lists the earlier mirror's files
// again, or goes when there was no earlier mirror.
void TakeBack(OutputTree& tree, const WrittenFiles& files, const std::vector<bool>& written,
              const std::vector<bool>& earlier, bool marked) {
  std::vector<std::string> taken;
  for (size_t i = 0; i < files.paths.size(); ++i) {
    if (written[i] && !earlier[i]) taken.push_back(files.paths[i]);
  }
  RemoveFiles(tree, taken);
  if (!marked) {
    tree.Remove({}, kMarkerFileName);
    return;
  }
  // The earlier mirror's files: those this run did not write too, and
  // those it did.
  const std::vector<std::string> earlier_only = EarlierOnly(tree, files);
  std::vector<std::string> kept;
  for (size_t i = 0; i < files.paths.size(); ++i) {
    if (earlier[i]) kept.push_back(files.paths[i]);
  }
  MarkerWriter marker(tree);
  size_t a = 0;
  size_t b = 0;
  while (a < earlier_only.size() || b < kept.size()) {
    if (b == kept.size() || (a < earlier_only.size() && PathBefore(earlier_only[a], kept[b]))) {
      marker.Add(earlier_only[a++]);
    } else {
      marker.Add(kept[b++]);
    }
  }
  marker.Commit();
}

}  // namespace

int RunMirror(const MirrorOptions& options, const ExportContext& context) {
  const CacheGuard guard(*context.env, options.cache_directory);
  if (guard.Refuses(PlannedPath(options.out_directory), options.out_directory, context.err)) {
    return kExitUsage;
  }
  // An existing OUT_DIR must be empty or a mirror: looked at before the
  // cache is read, and left as it is when it is neither.
  std::unique_ptr<OutputTree> tree = OpenOutputTree(options.out_directory, false);
  Examination examined;
  if (tree != nullptr) examined = Examine(*tree);
  if (examined.result == Examination::kForeign) {
    PrintMessage(context.err,
                 Tr("%s is neither an empty folder nor a mirror of zevexport (%s does not belong "
                    "to one); nothing was changed"),
                 options.out_directory.c_str(), examined.foreign.c_str());
    return kExitUsage;
  }
  if (examined.result == Examination::kBadMarker) {
    PrintMessage(context.err,
                 Tr("%s/%s is not the list of a mirror of zevexport; nothing was changed"),
                 options.out_directory.c_str(), kMarkerFileName);
    return kExitUsage;
  }
  if (examined.result == Examination::kUnreadable) {
    PrintMessage(context.err, Tr("file error: %s cannot be read"), options.out_directory.c_str());
    return kExitDamaged;
  }

  const LiveRecords live = ReadLiveRecords(options.cache_directory, context);
  if (live.status == ListingStatus::kNoIndex) return kExitNoCacheIndex;
  if (context.Cancelled()) return kExitCancelled;
  // Nothing could be read (no hash file): OUT_DIR stays as it was.
  if (!live.readable) return kExitDamaged;
  bool failed = live.status == ListingStatus::kDamaged;
  if (tree == nullptr) tree = OpenOutputTree(options.out_directory, true);
  if (tree == nullptr) {
    PrintMessage(context.err, Tr("file error: %s cannot be made or opened"),
                 options.out_directory.c_str());
    return kExitDamaged;
  }
  for (const auto& [directories, name] : examined.stale) tree->RemoveIfStale(directories, name);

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
  const WrittenFiles files = FilesWritten(layout, copies.size());

  // First the marker lists what the earlier run and this one write, so that
  // a run ended half-way leaves a mirror that a later run takes for one.
  auto marker_failed = [&] {
    PrintMessage(context.err, Tr("file error: %s cannot be written"),
                 (options.out_directory + "/" + kMarkerFileName).c_str());
    return kExitDamaged;
  };
  std::vector<bool> earlier(files.paths.size());  // listed by the earlier mirror too
  {
    const std::unique_ptr<ReadableFile> marker_file = tree->Open(kMarkerFileName);
    MarkerLines listed(marker_file.get());
    MarkerWriter both(*tree);
    size_t i = 0;
    MergeLists(listed, files.paths, [&](const std::string& path, ListedIn where) {
      if (where != ListedIn::kOld) earlier[i++] = where == ListedIn::kBoth;
      both.Add(path);
    });
    if (!both.Commit()) return marker_failed();
  }

  std::vector<ReportRow> rows(live.records.size());
  Progress progress(context.err, context.err_is_terminal, Tr("of the files written"));
  progress.StartAlways();
  Mirror mirror(options, context, *tree, progress);
  // Folder by folder, so that each folder is opened once.
  std::vector<size_t> order(copies.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&layout](size_t a, size_t b) {
    return layout.PlaceOf(a).folder < layout.PlaceOf(b).folder;
  });
  std::vector<bool> written(files.paths.size());
  for (size_t done = 0; done < order.size(); ++done) {
    if (context.Cancelled()) {
      progress.Clear();
      TakeBack(*tree, files, written, earlier, examined.marked);
      return kExitCancelled;
    }
    const size_t k = order[done];
    const LiveRecord& record = live.records[copies[k]];
    ReportRow& row = rows[copies[k]];
    if (mirror.Copy(record, layout.PlaceOf(k), links, &row.title)) {
      row.href = MirrorHref(layout.PlaceOf(k));
      written[files.of_copy[k]] = true;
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
  if (!mirror.WriteReport(rows)) failed = true;

  // Then what only the earlier run wrote goes, and the marker lists this
  // run's files alone.
  RemoveFiles(*tree, EarlierOnly(*tree, files));
  MarkerWriter marker(*tree);
  for (const std::string& path : files.paths) marker.Add(path);
  if (!marker.Commit()) return marker_failed();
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
