#include "exporter/mirror/mirror_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "exporter/common/body_decoding.h"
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
// address. Kept compactly: every address once, in one block of bytes, and a
// hash table of the copies.
class MirrorLinks final : public PageLinks {
 public:
  explicit MirrorLinks(const MirrorLayout& layout) : layout_(layout), table_(16, 0) {}

  // The record of the copy `copy`.
  void Add(const cacheindex::CacheRecord& record, size_t copy) {
    if (record.has_post()) return;
    const std::optional<std::string> key = UrlKey(record.url);
    if (!key || Find(*key) != kNone || keys_.size() + key->size() > UINT32_MAX) return;
    if ((entries_.size() + 1) * 4 >= table_.size() * 3) Grow();
    entries_.push_back({static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key->size()),
                        static_cast<uint32_t>(copy)});
    keys_ += *key;
    Place(static_cast<uint32_t>(entries_.size() - 1));
  }

  // Valid until the next call.
  const CopyPlace* CopyOf(const std::string& key) const override {
    const uint32_t entry = Find(key);
    if (entry == kNone) return nullptr;
    place_ = layout_.PlaceOf(entries_[entry].copy);
    return &place_;
  }

  Folder FolderOfDirectory(const std::string& key) const override {
    return layout_.FolderOfDirectory(key);
  }

 private:
  static constexpr uint32_t kNone = ~0u;
  struct Entry {
    uint32_t key;
    uint32_t size;
    uint32_t copy;
  };

  static uint64_t Hash(std::string_view key) {
    uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return hash;
  }
  std::string_view KeyOf(uint32_t entry) const {
    return std::string_view(keys_).substr(entries_[entry].key, entries_[entry].size);
  }
  uint32_t Find(std::string_view key) const {
    const size_t mask = table_.size() - 1;
    for (size_t slot = Hash(key) & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
      if (KeyOf(table_[slot] - 1) == key) return table_[slot] - 1;
    }
    return kNone;
  }
  void Place(uint32_t entry) {
    const size_t mask = table_.size() - 1;
    size_t slot = Hash(KeyOf(entry)) & mask;
    while (table_[slot] != 0) slot = (slot + 1) & mask;
    table_[slot] = entry + 1;
  }
  void Grow() {
    table_.assign(table_.size() * 2, 0);
    for (uint32_t entry = 0; entry < entries_.size(); ++entry) Place(entry);
  }

  const MirrorLayout& layout_;
  std::string keys_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> table_;  // entry + 1; 0 for an empty slot
  mutable CopyPlace place_;
};

class Mirror {
 public:
  Mirror(const MirrorOptions& options, const ExportContext& context, OutputTree& tree)
      : options_(options), context_(context), tree_(tree) {}

  // Writes the copy of a record to `place`: its body, decoded when the
  // record names an encoding that is decoded here (body_decoding.h), or as
  // it was stored when it does not decode; the text its rewriting read, for
  // a page that was read. `progress` is wiped before each error line.
  bool Copy(const ListedRecord& live, const CopyPlace& place, const PageLinks& links,
            std::optional<PageText>* text, Progress& progress) {
    progress_ = &progress;
    const TextKind kind = TextKindOf(live.record);
    body_limit_ = kind == TextKind::kNone ? 0 : TextBytesRead(kind);
    const BodyEncoding encoding = EncodingOf(live.record.content_encoding);
    const BodyRead read = CopyBody(live, place, links, encoding, text);
    if (read == BodyRead::kWhole) return true;
    if (read != BodyRead::kNotDecoded && read != BodyRead::kTooLarge) return false;
    progress_->Clear();
    if (read == BodyRead::kNotDecoded) {
      PrintMessage(context_.err,
                   Tr("%s: the cached file does not decode as its content encoding %s says; it "
                      "is copied as it was stored"),
                   live.file.path.c_str(), live.record.content_encoding->c_str());
    } else {
      PrintMessage(context_.err,
                   Tr("%s: the cached file would decode to more than %llu bytes; it is copied "
                      "as it was stored"),
                   live.file.path.c_str(),
                   static_cast<unsigned long long>(DecodedBound(live.file.size.value_or(0))));
    }
    text->reset();
    // The word index reads such a body itself: CachedFileText stops at its
    // limit, before a fault further on that made the copy give up decoding.
    body_limit_ = 0;
    return CopyBody(live, place, links, BodyEncoding::kNone, text) == BodyRead::kWhole;
  }

  // Adds the text of the record copied last to the index: the text its
  // rewriting read (`read`, or nullptr) when it was read in the record's
  // character set, else the text of the body the copy kept, else the
  // cached file read for it; its title into `title`.
  bool Index(const ListedRecord& live, PageText* read, uint32_t row, WordIndexWriter& index,
             std::string* title, Progress& progress) {
    const TextKind kind = TextKindOf(live.record);
    if (kind == TextKind::kNone) return true;
    const std::string charset = CharsetOf(live.record);
    bool unreadable = false;
    std::optional<PageText> text;
    if (kind == TextKind::kHtml && read != nullptr && ReadsAsWindows1252(charset)) {
      text = std::move(*read);
    } else if (body_limit_ != 0) {
      text = DocumentText(body_, kind, charset);
    } else {
      text = CachedFileText(*context_.env, live.file.path, live.record, &unreadable);
    }
    body_.clear();
    if (unreadable) {
      progress.Clear();
      PrintMessage(context_.err, Tr("%s: the cached file cannot be read"), live.file.path.c_str());
      return false;
    }
    if (!text) return true;
    *title = std::move(text->title);
    if (index.Add(row, text->text)) return true;
    progress.Clear();
    return IndexFailed();
  }

  bool IndexFailed() {
    PrintMessage(context_.err, Tr("file error: %s/%s cannot be written"),
                 options_.out_directory.c_str(), std::string(kSearchFolder).c_str());
    return false;
  }

  // The pages copied with their links pointed at the copies.
  uint64_t pages_rewritten() const { return pages_rewritten_; }

  // Writes the report: its head, the rows gathered in `rows` and its foot.
  bool WriteReport(const std::string& head, ScratchFile* rows) {
    std::unique_ptr<OutputFile> out = tree_.Create({}, kReportFileName);
    bool ok = out != nullptr && rows != nullptr && out->Append(head);
    std::string piece(kFilePiece, '\0');
    for (uint64_t offset = 0; ok && offset < rows->Size();) {
      const int64_t n = rows->ReadAt(offset, piece.data(), piece.size());
      ok = n > 0 && out->Append(std::string_view(piece.data(), static_cast<size_t>(n)));
      offset += static_cast<uint64_t>(std::max<int64_t>(n, 0));
    }
    if (!ok || !out->Append(ReportFoot()) || !out->Commit()) {
      PrintMessage(context_.err, Tr("file error: %s/%s cannot be written"),
                   options_.out_directory.c_str(), kReportFileName);
      return false;
    }
    return true;
  }

 private:
  // The copy of the body as `encoding` reads it: kWhole when it is written;
  // kNotDecoded or kTooLarge, with nothing written, when it does not
  // decode; any other value after a failure told on standard error. A page
  // whose stored bytes are copied because they do not decode is copied as
  // it is.
  BodyRead CopyBody(const ListedRecord& live, const CopyPlace& place, const PageLinks& links,
                    BodyEncoding encoding, std::optional<PageText>* text) {
    body_.clear();
    std::unique_ptr<OutputFile> out = tree_.Create(SitePath(place.folder), place.name);
    if (out == nullptr) return Failed(WriteFailed(place));
    const bool undecoded = encoding == BodyEncoding::kNone &&
                           EncodingOf(live.record.content_encoding) != BodyEncoding::kNone;
    if (IsPageRecord(live.record) && !undecoded) {
      std::string page;
      bool too_large = false;
      const BodyRead read =
          ReadBody(*context_.env, live.file.path, encoding, [&](std::string_view piece) {
            if (page.size() + piece.size() > kMaxParsedPage) {
              too_large = true;
              return false;
            }
            page.append(piece);
            return true;
          });
      if (read == BodyRead::kWhole) {
        RewrittenPage rewritten = RewritePage(page, live.record.url, place.folder, links);
        if (rewritten.read) *text = std::move(rewritten.text);
        if (body_limit_ != 0) body_ = std::move(page);
        if (!out->Append(rewritten.bytes) || !out->Commit()) return Failed(WriteFailed(place));
        ++pages_rewritten_;
        return BodyRead::kWhole;
      }
      if (read == BodyRead::kNotDecoded || read == BodyRead::kTooLarge) return read;
      if (!too_large) return Failed(ReadFailed(live, read));
    }
    bool written = true;
    const BodyRead read =
        ReadBody(*context_.env, live.file.path, encoding, [&](std::string_view piece) {
          if (body_.size() < body_limit_) body_.append(piece.substr(0, body_limit_ - body_.size()));
          written = out->Append(piece);
          return written;
        });
    if (!written) return Failed(WriteFailed(place));
    if (read == BodyRead::kNotDecoded || read == BodyRead::kTooLarge) return read;
    if (read != BodyRead::kWhole) return Failed(ReadFailed(live, read));
    if (!out->Commit()) return Failed(WriteFailed(place));
    return BodyRead::kWhole;
  }

  // A failure that was told.
  static BodyRead Failed(bool) { return BodyRead::kCut; }

  static std::vector<std::string> SitePath(const Folder& folder) {
    std::vector<std::string> path = {std::string(kSiteFolder)};
    path.insert(path.end(), folder.begin(), folder.end());
    return path;
  }

  bool WriteFailed(const CopyPlace& place) {
    progress_->Clear();
    std::string path = options_.out_directory + "/" + std::string(kSiteFolder);
    for (const std::string& folder : place.folder) path += "/" + folder;
    path += "/" + place.name;
    PrintMessage(context_.err, Tr("file error: %s cannot be written"), path.c_str());
    return false;
  }

  bool ReadFailed(const ListedRecord& live, BodyRead read) {
    progress_->Clear();
    PrintMessage(context_.err,
                 read == BodyRead::kCut
                     ? Tr("%s: the cached file cannot be read whole (a read failed, or it became "
                          "shorter) and is not in the mirror")
                     : Tr("%s: the cached file cannot be read and is not in the mirror"),
                 live.file.path.c_str());
    return false;
  }

  const MirrorOptions& options_;
  const ExportContext& context_;
  OutputTree& tree_;
  Progress* progress_ = nullptr;
  uint64_t pages_rewritten_ = 0;
  // The first body_limit_ bytes of the body copied last, kept for the word
  // index so that it does not read the cached file again; 0 when the index
  // reads the file itself.
  size_t body_limit_ = 0;
  std::string body_;
};

// The files the run writes, in the order of PathBefore: the layout's
// copies (their indices as ids), then, by ids from size() of the layout on,
// the report and the files of the word index.
class NewFiles {
 public:
  NewFiles(const MirrorLayout& layout, const std::vector<std::string>& index) : layout_(layout) {
    others_.emplace_back(kReportFileName);
    others_.insert(others_.end(), index.begin(), index.end());
    for (size_t k = 0; k < others_.size(); ++k) order_.push_back(k);
    std::sort(order_.begin(), order_.end(),
              [this](size_t a, size_t b) { return PathBefore(others_[a], others_[b]); });
  }

  size_t size() const { return layout_.size() + others_.size(); }
  size_t report() const { return layout_.size(); }
  // The ids of the word index's files.
  size_t index_begin() const { return layout_.size() + 1; }

  void ForEach(const PathVisitor& visit) const {
    size_t next = 0;  // of order_
    layout_.ForEachPathInOrder([&](size_t index, const std::string& path) {
      for (; next < order_.size() && PathBefore(others_[order_[next]], path); ++next) {
        visit(layout_.size() + order_[next], others_[order_[next]]);
      }
      visit(index, path);
    });
    for (; next < order_.size(); ++next)
      visit(layout_.size() + order_[next], others_[order_[next]]);
  }
  PathList List() const {
    return [this](const PathVisitor& visit) { ForEach(visit); };
  }

 private:
  const MirrorLayout& layout_;
  std::vector<std::string> others_;
  std::vector<size_t> order_;  // of others_, by PathBefore
};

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
std::vector<std::string> EarlierOnly(OutputTree& tree, const NewFiles& files) {
  const std::unique_ptr<ReadableFile> marker_file = tree.Open(kMarkerFileName);
  MarkerLines marker(marker_file.get());
  std::vector<std::string> earlier;
  MergeLists(marker, files.List(), [&](const std::string& path, ListedIn where, size_t) {
    if (where == ListedIn::kOld) earlier.push_back(path);
  });
  return earlier;
}

// Takes back what a cancelled run wrote: each file of `written` under a
// name that the earlier mirror did not list (`earlier`), and the folders
// this leaves empty; the marker then lists the earlier mirror's files
// again, or goes when there was no earlier mirror.
void TakeBack(OutputTree& tree, const NewFiles& files, const std::vector<bool>& written,
              const std::vector<bool>& earlier, bool marked) {
  std::vector<std::string> taken;
  files.ForEach([&](size_t id, const std::string& path) {
    if (written[id] && !earlier[id]) taken.push_back(path);
  });
  RemoveFiles(tree, taken);
  if (!marked) {
    tree.Remove({}, kMarkerFileName);
    return;
  }
  // The marker on disk lists both runs' files: the earlier run's stay.
  const std::unique_ptr<ReadableFile> marker_file = tree.Open(kMarkerFileName);
  MarkerLines both(marker_file.get());
  std::vector<std::string> listed;
  MergeLists(both, files.List(), [&](const std::string& path, ListedIn where, size_t id) {
    if (where == ListedIn::kOld || (id != kNoId && earlier[id])) listed.push_back(path);
  });
  MarkerWriter marker(tree);
  for (const std::string& path : listed) marker.Add(path);
  marker.Commit();
}

// A record's mark, to know it again when the cache index is read once more.
uint32_t Fingerprint(const cacheindex::CacheRecord& record, uint64_t offset) {
  uint64_t hash = 14695981039346656037ULL ^ offset;  // FNV-1a
  for (const char c : record.url) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

MirrorPlan PlanMirror(const LiveRecords& live) {
  MirrorPlan plan;
  for (size_t i = 0; i < live.records.size(); ++i) {
    if (!live.records[i].HasFile()) continue;
    plan.copies.push_back(i);
    const cacheindex::CacheRecord& record = live.records[i].record;
    plan.layout.Add({record.url, record.content_type ? std::string_view(*record.content_type)
                                                     : std::string_view()});
  }
  plan.layout.Finish();
  return plan;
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

  // The first reading places the copies and keeps what link rewriting
  // needs; the records themselves are not kept.
  MirrorLayout layout;
  MirrorLinks links(layout);
  std::vector<uint32_t> fingerprints;  // of the records with copies, in order
  std::vector<int32_t> page_visits;    // the pages' last visits, for the chart
  std::vector<uint32_t> text_rows;     // the report's rows whose record may hold text
  uint32_t rows_listed = 0;
  const LiveRecords live = StreamLiveRecords(
      options.cache_directory, context, {}, [&](const ListedRecord& listed, Progress&) {
        const cacheindex::CacheRecord& record = listed.record;
        if (IsPageRecord(record)) page_visits.push_back(record.last_accessed);
        const uint32_t row = rows_listed++;
        if (!HasFile(listed.file)) return true;
        if (TextKindOf(record) != TextKind::kNone) text_rows.push_back(row);
        links.Add(record, layout.size());
        layout.Add({record.url, record.content_type ? std::string_view(*record.content_type)
                                                    : std::string_view()});
        fingerprints.push_back(Fingerprint(record, listed.where.offset));
        return true;
      });
  made.records = live.listed;
  made.damaged_pages = live.damaged_pages;
  if (live.status == ListingStatus::kNoIndex) return kExitNoCacheIndex;
  if (context.Cancelled()) return kExitCancelled;
  // Nothing could be read (no hash file): OUT_DIR stays as it was.
  if (!live.readable) return kExitDamaged;
  bool failed = live.status == ListingStatus::kDamaged;
  layout.Finish();
  if (tree == nullptr) tree = OpenOutputTree(options.out_directory, true);
  if (tree == nullptr) {
    PrintMessage(context.err, Tr("file error: %s cannot be made or opened"),
                 options.out_directory.c_str());
    return kExitDamaged;
  }
  for (const auto& [directories, name] : examined.stale) tree->RemoveIfStale(directories, name);
  WordIndexWriter index(OpenScratchFile(options.out_directory), std::move(text_rows));
  const NewFiles files(layout, index.Files());

  // First the marker lists what the earlier run and this one write, so that
  // a run ended half-way leaves a mirror that a later run takes for one.
  auto marker_failed = [&] {
    PrintMessage(context.err, Tr("file error: %s cannot be written"),
                 (options.out_directory + "/" + kMarkerFileName).c_str());
    return kExitDamaged;
  };
  std::vector<bool> earlier(files.size());  // listed by the earlier mirror too
  {
    const std::unique_ptr<ReadableFile> marker_file = tree->Open(kMarkerFileName);
    MarkerLines listed(marker_file.get());
    MarkerWriter both(*tree);
    MergeLists(listed, files.List(), [&](const std::string& path, ListedIn where, size_t id) {
      if (id != kNoId) earlier[id] = where == ListedIn::kBoth;
      both.Add(path);
    });
    if (!both.Commit()) return marker_failed();
  }

  // The second reading copies each record's file as it comes and gathers
  // the report's rows, in the cache index's order.
  std::unique_ptr<ScratchFile> rows = OpenScratchFile(options.out_directory);
  Mirror mirror(options, context, *tree);
  std::vector<bool> written(files.size());
  size_t copy = 0;
  uint32_t row_number = 0;
  bool index_failed = false;
  bool changed = false;
  bool rows_failed = rows == nullptr;
  std::string row_text;
  const LiveRecords again = StreamLiveRecords(
      options.cache_directory, context,
      {.progress_text = Tr("of the files written"), .progress_always = true, .pages = false},
      [&](const ListedRecord& listed, Progress& progress) {
        const cacheindex::CacheRecord& record = listed.record;
        ReportRow row;
        row.url = record.url;
        row.content_type = record.content_type.value_or("");
        row.size = record.content_length;
        row.last_visited = record.last_accessed;
        row.last_changed = record.last_modified;
        row.file_present = HasFile(listed.file);
        row.is_page = IsPageRecord(record);
        if (row.file_present) {
          if (copy == layout.size() ||
              fingerprints[copy] != Fingerprint(record, listed.where.offset)) {
            changed = true;
            return false;
          }
          const CopyPlace place = layout.PlaceOf(copy);
          std::optional<PageText> text;
          if (mirror.Copy(listed, place, links, &text, progress)) {
            row.href = MirrorHref(place);
            written[copy] = true;
            ++made.written;
            if (text) row.title = text->title;
            if (!index_failed && !mirror.Index(listed, text ? &*text : nullptr, row_number, index,
                                               &row.title, progress)) {
              failed = true;
              index_failed = !index.ok();
            }
          } else {
            failed = true;
          }
          ++copy;
          progress.Update(copy, layout.size());
          context.Report(JobStage::kWriting, copy, layout.size());
        }
        ++row_number;
        AppendReportRow(row, &row_text);
        if (row_text.size() >= kFilePiece) {
          rows_failed = rows_failed || !rows->Append(row_text);
          row_text.clear();
        }
        return true;
      });
  if (context.Cancelled()) {
    TakeBack(*tree, files, written, earlier, examined.marked);
    return kExitCancelled;
  }
  if (changed || copy != layout.size() || again.listed != live.listed) {
    // The marker of both runs stays: a later run takes the folder for a mirror.
    PrintMessage(context.err, Tr("%s changed while the mirror was made; make it again"),
                 again.index_path.c_str());
    return kExitDamaged;
  }
  made.pages_rewritten = mirror.pages_rewritten();
  if (!index_failed && index.Finish(row_number, *tree)) {
    for (size_t k = files.index_begin(); k < files.size(); ++k) written[k] = true;
  } else {
    if (!index_failed) mirror.IndexFailed();
    failed = true;
  }
  rows_failed = rows_failed || !rows->Append(row_text);
  if (!rows_failed && mirror.WriteReport(ReportHead(live.listed, made.written, page_visits,
                                                    options.cache_directory),
                                         rows.get())) {
    made.output = options.out_directory + "/" + kReportFileName;
    written[files.report()] = true;
  } else {
    if (rows_failed) {
      PrintMessage(context.err, Tr("file error: %s/%s cannot be written"),
                   options.out_directory.c_str(), kReportFileName);
    }
    failed = true;
  }

  // Then what only the earlier run wrote goes, and the marker lists this
  // run's files alone.
  RemoveFiles(*tree, EarlierOnly(*tree, files));
  MarkerWriter marker(*tree);
  files.ForEach([&marker](size_t, const std::string& path) { marker.Add(path); });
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
