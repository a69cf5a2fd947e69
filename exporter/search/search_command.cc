/*
 * Runs one pass over the cache and writes a line per matching record. AddSearchCommand binds the
 * command line to SearchOptions, and its callback checks the format and the words before
 * RunSearch. There ListCache drives a Searcher through its callbacks: OnStart first, then
 * OnRecord, which reads a record's text, tests it for the words and only then builds a snippet and
 * a row. Stopped lets the listing end early, and RunSearch turns the listing's result and the
 * Searcher's flags and count into the exit status.
 */
#include "exporter/search/search_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "exporter/common/cache_listing.h"
#include "exporter/common/command_line.h"
#include "exporter/common/damage_text.h"
#include "exporter/common/exit_status.h"
#include "exporter/common/messages.h"
#include "exporter/common/progress.h"
#include "exporter/common/utf8_text.h"
#include "exporter/search/page_text.h"
#include "exporter/search/snippet.h"
#include "platform/ansi.h"

namespace zevro::exporter {
namespace {

constexpr char kFormatNames[] = "text|csv|json";

// The paragraphs of the help below the list of arguments.
std::string HelpText() {
  return Paragraphs({
      Tr("The visible text is read of every live record with a cached file (a regular file, "
         "not a link) that is an HTML page or plain text: the title, the texts and the ALT texts "
         "of images; no markup, scripts, styles or comments. It is read in the character set "
         "the record names, else as Windows-1252. Words are compared without regard to case and "
         "to accents: cafe finds Café, CAFÉ and café; ß is ss, æ ae, œ oe. A record is found "
         "when its text holds every WORD as a whole word, anywhere."),
      Tr("Formats (--format):\n"
         "  text  address, cached file, title and snippet, separated by tabs, lines ended by "
         "LF; \\, tab, LF and CR are written as \\\\, \\t, \\n and \\r.\n"
         "  csv   RFC 4180 with a header line url,local_name,title,snippet, as zevexport list "
         "writes it.\n"
         "  json  a JSON object per line with url, local_name, title (null without a title) and "
         "snippet."),
      Tr("The lines come in the order of fat.db, as soon as they are found. For a large fat.db "
         "(from 4 MiB on) standard error shows the percentage searched, only when it is a "
         "terminal."),
      Tr("Exit status: 0 something was found; 1 no cache index; 2 the cache index is damaged "
         "and was read in part, or a cached file could not be read, or the output could not be "
         "written; 3 nothing was found; 64 a wrong command line."),
  });
}

// A word of the command line as UTF-8: as it is when it is UTF-8, else read
// as Windows-1252.
std::string ArgumentText(const std::string& argument) {
  // A single malformed sequence has the whole argument read as Windows-1252: caf followed by the
  // lone byte E9 becomes café.
  for (size_t i = 0; i < argument.size();) {
    if (!NextCodePoint(argument, &i)) {
      std::string utf8;
      AppendAnsiAsUtf8(argument, &utf8);
      return utf8;
    }
  }
  return argument;
}

// No raw tab or line end is left in a field, so a row always splits into exactly four at the tabs.
// The backslash is doubled so that a real backslash followed by n stays distinct from a line feed.
void AppendTextField(std::string_view text, std::string* out) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      default:
        *out += c;
    }
  }
}

void AppendCsvField(std::string_view text, std::string* out) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(text);
    return;
  }
  *out += '"';
  for (const char c : text) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

// The words of the command line's WORDs.
SearchWords WordsOfArguments(const std::vector<std::string>& arguments) {
  // The space behind each argument keeps the words of neighbouring arguments apart. One argument
  // may hold several words: "new york" and "city" give three.
  std::string typed;
  for (const std::string& argument : arguments) typed += ArgumentText(argument) + " ";
  return SearchWords::Of(typed);
}

struct Found {
  std::string url;  // UTF-8
  std::string local_name;
  std::string title;
  std::string snippet;
};

std::string FormatRow(SearchFormat format, const Found& found) {
  std::string row;
  switch (format) {
    case SearchFormat::kText:
      for (const std::string* field : {&found.url, &found.local_name, &found.title}) {
        AppendTextField(*field, &row);
        row += '\t';
      }
      AppendTextField(found.snippet, &row);
      row += '\n';
      break;
    case SearchFormat::kCsv:
      for (const std::string* field : {&found.url, &found.local_name, &found.title}) {
        AppendCsvField(*field, &row);
        row += ',';
      }
      AppendCsvField(found.snippet, &row);
      row += "\r\n";
      break;
    case SearchFormat::kJson: {
      // ordered_json keeps the keys in the order they are set here; a plain json object would sort
      // them.
      nlohmann::ordered_json object;
      object["url"] = found.url;
      object["local_name"] = found.local_name;
      object["title"] =
          found.title.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(found.title);
      object["snippet"] = found.snippet;
      // Indent -1 keeps the object on one line, and line feeds in a value are escaped. With
      // `replace`, bytes that are not UTF-8 come out as U+FFFD; the default handler would throw
      // and end the search.
      row = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
      break;
    }
  }
  return row;
}

// Holds references only, so the options, words, context and progress must outlive it, as they do
// in RunSearch. Trouble with one file or write is kept in flags and settled after the listing,
// since the callbacks have no result to return it in.
class Searcher final : public ListingVisitor {
 public:
  Searcher(const SearchOptions& options, const SearchWords& words, const ExportContext& context,
           Progress& progress)
      : options_(options), words_(words), context_(context), progress_(progress) {}

  void OnStart(const std::string& index_path, uint64_t index_bytes) override {
    index_path_ = index_path;
    progress_.Start(index_bytes);
    // Written before any record is looked at, so a search without a match still gives the header
    // row.
    if (options_.format == SearchFormat::kCsv) Write("url,local_name,title,snippet\r\n");
  }

  void OnRecord(const ListedRecord& listed) override {
    if (!listed.file.exists || !listed.file.size) return;
    bool unreadable = false;
    const std::optional<PageText> text =
        CachedFileText(*context_.env, listed.file.path, listed.record, &unreadable);
    // Reported at once, but the search goes on; the flag makes the exit status kExitDamaged even
    // when other records match.
    if (unreadable) {
      progress_.Clear();
      PrintMessage(context_.err, Tr("%s: the cached file cannot be read"),
                   listed.file.path.c_str());
      unreadable_ = true;
      return;
    }
    // A text that passes holds at least one hit, so MakeSnippet below does not come back empty.
    // Both must be given the same `words_` for that.
    if (!text || !HoldsEveryWord(text->text, words_)) return;
    Found found;
    AppendAnsiAsUtf8(listed.record.url, &found.url);
    AppendAnsiAsUtf8(listed.record.local_name.value_or(""), &found.local_name);
    found.title = text->title;
    found.snippet = MakeSnippet(text->text, words_).text;
    ++matches_;
    Write(FormatRow(options_.format, found));
  }

  void OnDamage(const cacheindex::Damage& damage) override {
    progress_.Clear();
    std::fputs(DamageLine(index_path_, damage).c_str(), context_.err);
  }

  void OnProgress(uint64_t read, uint64_t total) override {
    progress_.Update(read, total);
    context_.Report(JobStage::kReading, read, total);
  }

  // After a failed write nothing more could reach the reader, so the listing is asked to stop just
  // as for a cancelled job.
  bool Stopped() override { return write_failed_ || context_.Cancelled(); }

  // To be called once the listing has ended. Output may still sit in the stream's buffer, so a
  // full disk may show only at this flush; ferror catches an error left by an earlier write.
  bool Finish() {
    return !write_failed_ && std::fflush(context_.out) == 0 && !std::ferror(context_.out);
  }

  uint64_t matches() const { return matches_; }
  bool unreadable() const { return unreadable_; }

 private:
  void Write(const std::string& bytes) {
    // On a terminal, each line as it is found, never inside the progress
    // line.
    progress_.Clear();
    if (std::fwrite(bytes.data(), 1, bytes.size(), context_.out) != bytes.size()) {
      write_failed_ = true;
    }
    if (context_.err_is_terminal && std::fflush(context_.out) != 0) write_failed_ = true;
  }

  const SearchOptions& options_;
  const SearchWords& words_;
  const ExportContext& context_;
  Progress& progress_;
  std::string index_path_;  // as damage reports name it; OnStart comes first
  uint64_t matches_ = 0;
  bool unreadable_ = false;
  bool write_failed_ = false;
};

}  // namespace

int RunSearch(const SearchOptions& options, const ExportContext& context) {
  const SearchWords words = WordsOfArguments(options.words);
  // Checked here as well for callers that do not come through the command line; without a word
  // HoldsEveryWord would refuse every record.
  if (words.words.empty()) {
    PrintMessage(context.err, "%s", Tr("WORD holds no word to search for"));
    return kExitUsage;
  }
  Progress progress(context.err, context.err_is_terminal, Tr("of the cache searched"));
  Searcher searcher(options, words, context, progress);
  const ListingResult result =
      ListCache(*context.env, options.cache_directory, cacheindex::ReadOptions{}, searcher);
  progress.Clear();
  if (result.status == ListingStatus::kNoIndex) {
    std::fputs(NoIndexLine(result.index_path).c_str(), context.err);
    return kExitNoCacheIndex;
  }
  // The order of the checks sets which status wins. Cancelling goes before Finish, so a cancelled
  // run is not reported as a write error; damage goes before the count, so a search that was
  // incomplete gives kExitDamaged even though it found matches.
  if (context.Cancelled()) return kExitCancelled;
  if (!searcher.Finish()) {
    PrintMessage(context.err, Tr("file error: standard output"));
    return kExitDamaged;
  }
  if (result.status == ListingStatus::kDamaged || searcher.unreadable()) return kExitDamaged;
  return searcher.matches() > 0 ? kExitOk : kExitNoMatch;
}

void AddSearchCommand(CLI::App& app, const ExportContext& context, int* status) {
  // Shared with the callback below, which runs during parsing, after this function has returned;
  // the options must still be alive when CLI11 fills them. `context` and `status` are only
  // referred to, so they must last until the parsing is over.
  auto options = std::make_shared<SearchOptions>();
  auto format = std::make_shared<std::string>("text");
  CLI::App* search = app.add_subcommand(
      "search", Tr("Finds the pages and text files of the cache that hold every WORD, and writes "
                   "a line per record found to standard output: address, cached file, title and "
                   "a piece of text around the first hit."));
  search->add_option("CACHE_DIR", options->cache_directory, Tr("the cache folder with fat.db"))
      ->required();
  search->add_option("WORD", options->words, Tr("the words every page found holds"))->required();
  search->add_option("--format", *format, Tr("text (the default), csv or json"))
      ->type_name(kFormatNames)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  search->footer(HelpText());
  search->callback([options, format, &context, status] {
    if (*format == "text") {
      options->format = SearchFormat::kText;
    } else if (*format == "csv") {
      options->format = SearchFormat::kCsv;
    } else if (*format == "json") {
      options->format = SearchFormat::kJson;
    } else {
      throw ChoiceError("--format", *format, kFormatNames);
    }
    if (WordsOfArguments(options->words).words.empty()) {
      throw UsageError(Tr("WORD holds no word to search for"));
    }
    *status = RunSearch(*options, context);
  });
}

}  // namespace zevro::exporter
