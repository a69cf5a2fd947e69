#include "exporter/mirror/mirror_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "exporter/common/cache_guard.h"
#include "exporter/common/command_line.h"
#include "exporter/common/exit_status.h"
#include "exporter/common/file_pieces.h"
#include "exporter/common/live_records.h"
#include "exporter/common/messages.h"
#include "exporter/common/progress.h"
#include "exporter/common/run_summary.h"
#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_contents.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/mirror_report.h"
#include "exporter/mirror/page_rewriter.h"
#include "exporter/search/html_tree.h"
#include "exporter/search/page_text.h"
#include "exporter/search/word_index.h"
#include "platform/output_tree.h"
#include "platform/real_path.h"
#include "platform/scratch_file.h"

namespace zevro::exporter {
namespace {

// The paragraphs of the help below the list of arguments.
std::string HelpText() {
  return Paragraphs({
      // xgettext:no-c-format
      Tr("Every live record of CACHE_DIR/fat.db whose cached file is there (a regular file, not "
         "a link) is copied to OUT_DIR/site/HOST/PATH, with the address as its name: letters, "
         "digits and - _ . ~ ! $ & ' ( ) + , ; = @ stay, every other character (% too) becomes "
         "%XX; a query (?...) is part of the name, an address that ends in / is called index; a "
         "page gets .html when its name does not end in .htm or .html (and so on for .gif, "
         ".jpg, .png, .css, .js, .txt, .xbm). Names that differ only in case get ~2, ~3, ... so "
         "that every copy keeps a file of its own, also on a disk that does not tell case "
         "apart. A name that is too long is shortened and gets %% and a hash value."),
      Tr("In every HTML page the addresses of links, images, frames, backgrounds, image maps, "
         "style sheets, scripts and a META refresh are resolved against the page's address (and "
         "its BASE); when the target is in the cache, the address points at its copy. Every "
         "other address and every other byte of the page stays as it was. A BASE HREF then "
         "points at the mirror's folder for that address."),
      Tr("OUT_DIR/index.html shows every live record in a table (title, address, type, size, "
         "last visited, last changed, cached file): click a column's heading to sort, type in "
         "the search field to filter. Above it is a chart of the pages visited per day or week. "
         "The page works from the disk, without a network; its texts are in Dutch."),
      Tr("Words typed into its second search field find the pages that hold every one of "
         "them, whatever their case and accents, each with a piece of its text around the first "
         "hit, as zevexport search finds them; the words of the pages are in OUT_DIR/search."),
      Tr("OUT_DIR must be missing, empty, or an earlier mirror of zevexport, which zevexport "
         "knows by OUT_DIR/.zevexport.lst, the list of the files it wrote. Of an earlier mirror "
         "only the files on that list are replaced, and removed when this run does not write "
         "them again. When OUT_DIR holds anything else, or lies in CACHE_DIR, nothing changes "
         "(status 64); a link to a folder as OUT_DIR is that folder. When nothing could be read "
         "from the cache index, OUT_DIR stays as it was."),
      Tr("Nothing is written outside OUT_DIR and nothing through a link: a link in OUT_DIR is "
         "replaced, not followed. A run that is interrupted (Ctrl-C, SIGTERM, SIGHUP) removes its "
         "temporary files; a later run removes what a run that was stopped left. On a terminal, "
         "standard error shows the progress and, at the end, a summary: records, copies, pages "
         "rewritten, damaged pages of fat.db and where the mirror is (--quiet leaves both out)."),
      Tr("Exit status: 0 everything read and written; 1 no cache index; 2 the cache index is "
         "damaged and was read in part or is no hash file, or a file could not be read or "
         "written (a line per fault on standard error); 64 a wrong command line, or OUT_DIR lies "
         "in the cache or holds something other than a mirror."),
  });
}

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
      const PiecesRead read =
          ReadInPieces(*context_.env, live.file.path, [&](std::string_view piece) {
            if (page.size() + piece.size() > kMaxParsedPage) {
              too_large = true;
              return false;
            }
            page.append(piece);
            return true;
          });
      if (read == PiecesRead::kWhole) {
        RewrittenPage rewritten = RewritePage(page, live.record.url, place.folder, links);
        if (rewritten.read) *text = std::move(rewritten.text);
        if (!out->Append(rewritten.bytes) || !out->Commit()) return WriteFailed(place);
        ++pages_rewritten_;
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

  // The pages copied with their links pointed at the copies.
  uint64_t pages_rewritten() const { return pages_rewritten_; }

  // Adds the text of a copied record to the index.
  bool Index(const LiveRecord& live, PageText* read, uint32_t row, WordIndexWriter& index,
             std::string* title) {
    bool unreadable = false;
    std::optional<PageText> text =
        CachedFileText(*context_.env, live.file.path, live.record, &unreadable, read);
    if (unreadable) {
      progress_.Clear();
      PrintMessage(context_.err, Tr("%s: the cached file cannot be read"), live.file.path.c_str());
      return false;
    }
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
  uint64_t pages_rewritten_ = 0;
};

// The files the run writes: their paths below OUT_DIR in the order of
// PathBefore, and where each copy's path is among them.
struct WrittenFiles {
  std::vector<std::string> paths;
  std::vector<size_t> of_copy;  // by the copy's index in the layout
};

WrittenFiles FilesWritten(const MirrorLayout& layout, size_t copies,
                          const std::vector<std::string>& index) {
  std::vector<std::string> unsorted;
  unsorted.reserve(copies + 1 + index.size());
  for (size_t k = 0; k < copies; ++k) {
    const CopyPlace& place = layout.PlaceOf(k);
    std::string path(kSiteFolder);
    for (const std::string& folder : place.folder) path += "/" + folder;
    unsorted.push_back(path + "/" + place.name);
  }
  unsorted.emplace_back(kReportFileName);
  unsorted.insert(unsorted.end(), index.begin(), index.end());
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

MirrorPlan PlanMirror(const LiveRecords& live) {
  std::vector<size_t> copies;
  std::vector<LayoutInput> inputs;
  for (size_t i = 0; i < live.records.size(); ++i) {
    if (!live.records[i].HasFile()) continue;
    copies.push_back(i);
    const cacheindex::CacheRecord& record = live.records[i].record;
    inputs.push_back({record.url, record.content_type ? std::string_view(*record.content_type)
                                                      : std::string_view()});
  }
  return {std::move(copies), MirrorLayout(inputs)};
}

int RunMirror(const MirrorOptions& options, const ExportContext& context, RunSummary* summary) {
  RunSummary unused;
  RunSummary& made = summary != nullptr ? *summary : unused;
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
  made.records = live.records.size();
  made.damaged_pages = live.damaged_pages;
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

  const MirrorPlan plan = PlanMirror(live);
  const std::vector<size_t>& copies = plan.copies;
  const MirrorLayout& layout = plan.layout;
  const MirrorLinks links(layout, live, copies);
  // The word index, of the records that hold text.
  std::vector<uint32_t> text_rows;
  for (const size_t i : copies) {
    if (TextKindOf(live.records[i].record) != TextKind::kNone) {
      text_rows.push_back(static_cast<uint32_t>(i));
    }
  }
  WordIndexWriter index(ScratchFile::Make(-1), text_rows);
  const WrittenFiles files = FilesWritten(layout, copies.size(), index.Files());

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
  bool index_failed = false;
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
    std::optional<PageText> text;
    if (mirror.Copy(record, layout.PlaceOf(k), links, &text)) {
      row.href = MirrorHref(layout.PlaceOf(k));
      written[files.of_copy[k]] = true;
      ++made.written;
      if (text) row.title = text->title;
      if (!index_failed && !mirror.Index(record, text ? &*text : nullptr,
                                         static_cast<uint32_t>(copies[k]), index, &row.title)) {
        failed = true;
        index_failed = !index.ok();
      }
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
  made.pages_rewritten = mirror.pages_rewritten();
  if (!index_failed && !index.Finish(static_cast<uint32_t>(rows.size()), *tree)) {
    failed = true;
    mirror.IndexFailed();
  }
  if (mirror.WriteReport(rows)) {
    made.output = options.out_directory + "/" + kReportFileName;
  } else {
    failed = true;
  }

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
  CLI::App* mirror = app.add_subcommand(
      "mirror", Tr("Makes of the cache an archive to browse offline: a copy of every cached file "
                   "in OUT_DIR/site, with the links of the pages pointed at the copies, and the "
                   "overview OUT_DIR/index.html."));
  mirror->add_option("CACHE_DIR", options->cache_directory, Tr("the cache folder with fat.db"))
      ->required();
  mirror
      ->add_option("OUT_DIR", options->out_directory,
                   Tr("the folder of the mirror; made when it is not there"))
      ->required();
  mirror->add_flag("--quiet", options->quiet,
                   Tr("no progress and no summary on standard error, only faults"));
  mirror->footer(HelpText());
  mirror->callback([options, &context, status] {
    ExportContext run = context;
    if (options->quiet) run.err_is_terminal = false;
    RunSummary summary;
    *status = RunMirror(*options, run, &summary);
    PrintSummary(run, summary, MirrorSummaryText(summary));
  });
}

}  // namespace zevro::exporter
