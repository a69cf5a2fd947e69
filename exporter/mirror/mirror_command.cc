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
#include "exporter/common/progress.h"
#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_contents.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/mirror_report.h"
#include "exporter/mirror/page_rewriter.h"
#include "platform/ascii_case.h"
#include "platform/output_tree.h"
#include "platform/real_path.h"

namespace zevro::exporter {
namespace {

constexpr char kFilesWritten[] = "van de bestanden geschreven";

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

bool IsPage(const cacheindex::CacheRecord& record) {
  if (record.content_type) return MediaType(*record.content_type) == "text/html";
  const std::string name = AsciiLowered(record.local_name.value_or(""));
  return name.ends_with(".htm") || name.ends_with(".html");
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
    if (IsPage(live.record)) {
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
      std::fprintf(context_.err, "zevexport: bestandsfout: %s/%s kan niet worden geschreven\n",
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
    std::fprintf(context_.err, "zevexport: bestandsfout: %s kan niet worden geschreven\n",
                 path.c_str());
    return false;
  }

  bool ReadFailed(const LiveRecord& live, PiecesRead read) {
    progress_.Clear();
    std::fprintf(context_.err,
                 read == PiecesRead::kCut
                     ? "zevexport: %s: het bewaarde bestand kon niet helemaal worden gelezen (een "
                       "leesfout, of het werd korter) en staat niet in de spiegel\n"
                     : "zevexport: %s: het bewaarde bestand kan niet worden gelezen en staat niet "
                       "in de spiegel\n",
                 live.file.path.c_str());
    return false;
  }

  const MirrorOptions& options_;
  const ExportContext& context_;
  OutputTree& tree_;
  Progress& progress_;
};

// The paths below OUT_DIR of the files the run writes, in the order of
// PathBefore.
std::vector<std::string> WrittenPaths(const MirrorLayout& layout, size_t copies) {
  std::vector<std::string> paths;
  paths.reserve(copies + 1);
  paths.emplace_back(kReportFileName);
  for (size_t k = 0; k < copies; ++k) {
    const CopyPlace& place = layout.PlaceOf(k);
    std::string path(kSiteFolder);
    for (const std::string& folder : place.folder) path += "/" + folder;
    paths.push_back(path + "/" + place.name);
  }
  std::sort(paths.begin(), paths.end(), PathBefore);
  return paths;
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
  std::string foreign;  // the first entry that is not the mirror's
  std::vector<std::pair<std::vector<std::string>, std::string>> stale;  // temporary files left
};

Examination Examine(OutputTree& tree) {
  Examination examined;
  const std::unique_ptr<ReadableFile> marker_file = tree.Open(kMarkerFileName);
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

// Removes the files that only the earlier run wrote (listed in the marker
// of both runs, on disk now, and not in `paths`), then each folder that
// this leaves empty.
void RemoveEarlierFiles(OutputTree& tree, const std::vector<std::string>& paths) {
  const std::unique_ptr<ReadableFile> marker_file = tree.Open(kMarkerFileName);
  MarkerLines marker(marker_file.get());
  std::vector<std::string> folders;
  auto tidy = [&tree](const std::vector<std::string>& emptied) {
    for (size_t depth = emptied.size(); depth > 0; --depth) {
      if (!tree.RemoveEmptyDirectory(
              {emptied.begin(), emptied.begin() + static_cast<std::ptrdiff_t>(depth)}))
        break;
    }
  };
  MergeLists(marker, paths, [&](const std::string& path, ListedIn where) {
    if (where != ListedIn::kOld) return;
    std::vector<std::string> components = PathComponents(path);
    const std::string name = std::move(components.back());
    components.pop_back();
    tree.Remove(components, name);
    if (components != folders) {
      tidy(folders);
      folders = std::move(components);
    }
  });
  tidy(folders);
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
    std::fprintf(context.err,
                 "zevexport: %s is geen lege map en geen spiegel van zevexport (%s hoort er niet "
                 "bij); er is niets veranderd\n",
                 options.out_directory.c_str(), examined.foreign.c_str());
    return kExitUsage;
  }
  if (examined.result == Examination::kBadMarker) {
    std::fprintf(context.err,
                 "zevexport: %s/%s is geen lijst van een spiegel van zevexport; er is niets "
                 "veranderd\n",
                 options.out_directory.c_str(), kMarkerFileName);
    return kExitUsage;
  }
  if (examined.result == Examination::kUnreadable) {
    std::fprintf(context.err, "zevexport: bestandsfout: %s kan niet worden gelezen\n",
                 options.out_directory.c_str());
    return kExitDamaged;
  }

  const LiveRecords live = ReadLiveRecords(options.cache_directory, context);
  if (live.status == ListingStatus::kNoIndex) return kExitNoCacheIndex;
  // Nothing could be read (no hash file): OUT_DIR stays as it was.
  if (!live.readable) return kExitDamaged;
  bool failed = live.status == ListingStatus::kDamaged;
  if (tree == nullptr) tree = OpenOutputTree(options.out_directory, true);
  if (tree == nullptr) {
    std::fprintf(context.err, "zevexport: bestandsfout: %s kan niet worden gemaakt of geopend\n",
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
  const std::vector<std::string> paths = WrittenPaths(layout, copies.size());

  // First the marker lists what the earlier run and this one write, so that
  // a run ended half-way leaves a mirror that a later run takes for one.
  auto marker_failed = [&] {
    std::fprintf(context.err, "zevexport: bestandsfout: %s/%s kan niet worden geschreven\n",
                 options.out_directory.c_str(), kMarkerFileName);
    return kExitDamaged;
  };
  {
    const std::unique_ptr<ReadableFile> earlier = tree->Open(kMarkerFileName);
    MarkerLines listed(earlier.get());
    MarkerWriter both(*tree);
    MergeLists(listed, paths, [&both](const std::string& path, ListedIn) { both.Add(path); });
    if (!both.Commit()) return marker_failed();
  }

  std::vector<ReportRow> rows(live.records.size());
  Progress progress(context.err, context.err_is_terminal, kFilesWritten);
  progress.StartAlways();
  Mirror mirror(options, context, *tree, progress);
  // Folder by folder, so that each folder is opened once.
  std::vector<size_t> order(copies.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&layout](size_t a, size_t b) {
    return layout.PlaceOf(a).folder < layout.PlaceOf(b).folder;
  });
  for (size_t done = 0; done < order.size(); ++done) {
    const size_t k = order[done];
    const LiveRecord& record = live.records[copies[k]];
    ReportRow& row = rows[copies[k]];
    if (mirror.Copy(record, layout.PlaceOf(k), links, &row.title)) {
      row.href = MirrorHref(layout.PlaceOf(k));
    } else {
      failed = true;
    }
    progress.Update(done + 1, copies.size());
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
    row.is_page = IsPage(record);
  }
  if (!mirror.WriteReport(rows)) failed = true;

  // Then what only the earlier run wrote goes, and the marker lists this
  // run's files alone.
  RemoveEarlierFiles(*tree, paths);
  MarkerWriter marker(*tree);
  for (const std::string& path : paths) marker.Add(path);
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
