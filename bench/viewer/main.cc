// viewer_bench: how zevview's window answers while it opens a large cache.
// Caches of 20 000 and 100 000 records written by the real database
// library, their pages of varied text (zevdbcache --varied-text
// --linked-site), are opened by the viewer's own window (offscreen) in a
// child process, round after round, beside `zevexport list` of the same
// cache to /dev/null (the same exact reading on the command line),
// `zevexport search` of a word (the same reading of the pages' texts) and
// the window with no cache. Each round tells:
//   first rows   from the opening to the first rows in the table
//   all rows     to the last live row in the table
//   words ready  to the end of the reading: the pages' titles and words
//                read, and the filter box finding rows by them
//   pause        the longest gap of a 1 ms timer in the window's event loop
//                from the opening to the end (how long the window froze),
//                and the longest once the rows were in, while the words
//                were read
//   keystrokes   once the words are ready, a two-word query typed into
//                the filter box a letter at a time (each time the start of
//                a word, then a word and the start of the next): the
//                longest and the median time from a keystroke until the
//                table is filtered and drawn
//   memory       the child's peak resident memory, less the empty window's;
//                and the bytes of the words' scratch file
//   one thread   the same reading done on the window's own thread, with the
//                rows put in the same table: the window would freeze for
//                all of it (what the reading thread buys)
// Figures are medians over the rounds, and ratios to zevexport list's and
// zevexport search's times in the same rounds.
//   viewer_bench [--records N,...] [--rounds R] [--keep] [--dir PARENT]
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/bench_options.h"
#include "bench/harness/child_run.h"
#include "bench/harness/db_cache.h"
#include "bench/harness/rounds.h"
#include "platform/env.h"
#include "viewer/logic/cache_rows.h"
#include "viewer/logic/page_words.h"
#include "viewer/main_window.h"
#include "viewer/record_model.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultRounds = 5;
constexpr char kChild[] = "--child";
constexpr char kInline[] = "--inline";
// What zevexport search looks for and what the filter box is given: words
// of the varied text (tools/dbcache/prose.h).
constexpr char kWord[] = "museum";
constexpr char kTyped[] = "museum haven";

int Fail(const std::string& what) {
  std::fprintf(stderr, "viewer_bench: %s failed\n", what.c_str());
  return 1;
}

bool Failed(const std::string& what) { return Fail(what) == 0; }

struct Opened {
  double first = 0, all = 0, finished = 0, pause = 0, words_pause = 0;
  double slowest_key = 0, median_key = 0;
  unsigned long long words_bytes = 0;
  int64_t rss_kib = 0;
};

// The child: opens `cache` (or nothing) in the window and writes its
// figures to `out` (Opened, in milliseconds and bytes).
int Child(int argc, char** argv, const std::string& cache, uint64_t live, const std::string& out) {
  QApplication app(argc, argv);
  zevro::viewer::MainWindow window;
  window.show();
  QApplication::processEvents();
  auto* table = window.findChild<QTableView*>("table");
  auto* cancel = window.findChild<QWidget*>("cancelLoad");
  auto* box = window.findChild<QLineEdit*>("filter");
  const auto* filter = dynamic_cast<const zevro::viewer::RecordFilter*>(table->model());
  if (box == nullptr || filter == nullptr) return 1;
  Opened opened;
  opened.first = opened.all = opened.finished = -1;
  QElapsedTimer clock;
  QElapsedTimer tick;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const double gap = static_cast<double>(tick.nsecsElapsed()) / 1e6;
    tick.restart();
    opened.pause = std::max(opened.pause, gap);
    if (opened.all >= 0) opened.words_pause = std::max(opened.words_pause, gap);
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const int rows = table->model()->rowCount();
    if (opened.first < 0 && rows > 0) opened.first = now;
    if (opened.all < 0 && static_cast<uint64_t>(rows) >= live) opened.all = now;
    if (cache.empty() || (!cancel->isVisible() && rows > 0)) {
      opened.finished = now;
      QApplication::quit();
    }
  });
  clock.start();
  tick.start();
  if (!cache.empty()) window.OpenCache(QString::fromStdString(cache));
  timer.start();
  QApplication::exec();
  timer.stop();
  if (!cache.empty()) {
    if (filter->page_words() == nullptr) return 1;
    opened.words_bytes = filter->page_words()->bytes();
    std::vector<double> keys;
    const std::string typed = kTyped;
    for (size_t n = 1; n <= typed.size(); ++n) {
      QElapsedTimer clock_of_key;
      clock_of_key.start();
      box->setText(QString::fromLatin1(typed.substr(0, n)));
      QApplication::processEvents();
      keys.push_back(static_cast<double>(clock_of_key.nsecsElapsed()) / 1e6);
    }
    if (table->model()->rowCount() == 0) return 1;  // the words were found nowhere
    opened.slowest_key = *std::max_element(keys.begin(), keys.end());
    opened.median_key = zevro::bench::Median(keys);
  }
  FILE* file = std::fopen(out.c_str(), "w");
  if (file == nullptr) return 1;
  std::fprintf(file, "%f %f %f %f %f %f %f %llu\n", opened.first, opened.all, opened.finished,
               opened.pause, opened.words_pause, opened.slowest_key, opened.median_key,
               opened.words_bytes);
  return std::fclose(file) == 0 ? 0 : 1;
}

// Puts the rows straight into a table model, on the calling thread.
class InlineSink final : public zevro::viewer::RowSink {
 public:
  explicit InlineSink(zevro::viewer::RecordModel& model) : model_(model) {}
  void OnRows(std::unique_ptr<zevro::viewer::RowBatch> rows) override {
    model_.Append(std::move(rows));
  }
  void OnTitles(std::vector<zevro::viewer::TitleOf> titles) override { model_.SetTitles(titles); }
  void OnReadingTexts() override {}
  void OnWords(std::unique_ptr<zevro::viewer::PageWords>) override {}
  void OnProgress(uint64_t, uint64_t) override {}
  void OnDamage(const std::string&) override {}
  bool Cancelled() override { return false; }

 private:
  zevro::viewer::RecordModel& model_;
};

// The child of the one-thread kind: the reading's milliseconds to `out`.
int InlineChild(int argc, char** argv, const std::string& cache, const std::string& out) {
  QApplication app(argc, argv);
  zevro::viewer::RecordModel model;
  InlineSink sink(model);
  QElapsedTimer clock;
  clock.start();
  zevro::viewer::ReadRows(zevro::PosixEnv(), cache, sink);
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  FILE* file = std::fopen(out.c_str(), "w");
  if (file == nullptr) return 1;
  std::fprintf(file, "%f\n", ms);
  return std::fclose(file) == 0 ? 0 : 1;
}

std::optional<Opened> Open(const std::string& self, const std::string& cache, uint64_t live,
                           const std::string& out) {
  const auto run = zevro::bench::RunChild({self, kChild, cache, std::to_string(live), out},
                                          zevro::bench::kOutputDiscarded);
  if (!run || run->status != 0) return std::nullopt;
  Opened opened;
  FILE* file = std::fopen(out.c_str(), "r");
  if (file == nullptr) return std::nullopt;
  const int read = std::fscanf(file, "%lf %lf %lf %lf %lf %lf %lf %llu", &opened.first, &opened.all,
                               &opened.finished, &opened.pause, &opened.words_pause,
                               &opened.slowest_key, &opened.median_key, &opened.words_bytes);
  std::fclose(file);
  if (read != 8) return std::nullopt;
  opened.rss_kib = run->max_rss_kib;
  return opened;
}

// The rounds on one cache of `live` live records; their figures printed.
bool Measure(const std::string& self, const std::string& cache, uint64_t live,
             const std::string& out, uint64_t rounds) {
  std::vector<double> first, all, finished, pause, words_pause, slowest_key, median_key;
  std::vector<double> list_ms, search_ms, first_ratio, all_ratio, words_ratio, words_to_rows;
  std::vector<double> rss, empty_rss, list_rss, search_rss, inline_ms, words_mib;
  for (uint64_t round = 0; round <= rounds; ++round) {
    const auto list =
        zevro::bench::RunChild({ZEVEXPORT_PATH, "list", cache}, zevro::bench::kOutputDiscarded);
    const auto search = zevro::bench::RunChild({ZEVEXPORT_PATH, "search", cache, kWord},
                                               zevro::bench::kOutputDiscarded);
    const std::optional<Opened> opened = Open(self, cache, live, out);
    const std::optional<Opened> empty = Open(self, "", 0, out);
    if (!list || list->status != 0) return Failed("zevexport list");
    if (!search || search->status != 0) return Failed("zevexport search");
    if (!opened || !empty) return Failed("the viewer");
    const auto one_thread =
        zevro::bench::RunChild({self, kInline, cache, out}, zevro::bench::kOutputDiscarded);
    double one_thread_ms = 0;
    FILE* figures = std::fopen(out.c_str(), "r");
    const bool read = one_thread && one_thread->status == 0 && figures != nullptr &&
                      std::fscanf(figures, "%lf", &one_thread_ms) == 1;
    if (figures != nullptr) std::fclose(figures);
    if (!read) return Failed("the reading on one thread");
    if (round == 0) continue;  // warms the page cache
    inline_ms.push_back(one_thread_ms);
    first.push_back(opened->first);
    all.push_back(opened->all);
    finished.push_back(opened->finished);
    pause.push_back(opened->pause);
    words_pause.push_back(opened->words_pause);
    slowest_key.push_back(opened->slowest_key);
    median_key.push_back(opened->median_key);
    words_mib.push_back(static_cast<double>(opened->words_bytes) / (1 << 20));
    list_ms.push_back(list->seconds * 1000);
    search_ms.push_back(search->seconds * 1000);
    first_ratio.push_back(opened->first / (list->seconds * 1000));
    all_ratio.push_back(opened->all / (list->seconds * 1000));
    words_ratio.push_back(opened->finished / (search->seconds * 1000));
    words_to_rows.push_back(opened->finished / opened->all);
    rss.push_back(static_cast<double>(opened->rss_kib) / 1024);
    empty_rss.push_back(static_cast<double>(empty->rss_kib) / 1024);
    list_rss.push_back(static_cast<double>(list->max_rss_kib) / 1024);
    search_rss.push_back(static_cast<double>(search->max_rss_kib) / 1024);
  }
  using zevro::bench::Median;
  std::printf("zevexport list of the cache:          %8.1f ms, %6.1f MiB peak\n", Median(list_ms),
              Median(list_rss));
  std::printf("zevexport search %s:              %8.1f ms, %6.1f MiB peak\n", kWord,
              Median(search_ms), Median(search_rss));
  std::printf("viewer, first rows in the table:      %8.1f ms (%.2fx zevexport list)\n",
              Median(first), Median(first_ratio));
  std::printf("viewer, all %llu live rows in the table: %8.1f ms (%.2fx zevexport list)\n",
              static_cast<unsigned long long>(live), Median(all), Median(all_ratio));
  std::printf(
      "viewer, titles and words ready:       %8.1f ms (%.2fx zevexport search, %.1fx all rows)\n",
      Median(finished), Median(words_ratio), Median(words_to_rows));
  std::printf(
      "viewer, longest pause of the event loop: %.1f ms; while the words were read: %.1f ms\n",
      Median(pause), Median(words_pause));
  std::printf(
      "the same reading on the window's own thread: the window frozen %.1f ms "
      "(%.0fx the longest pause above)\n",
      Median(inline_ms), Median(inline_ms) / Median(pause));
  std::printf(
      "viewer, \"%s\" typed into the filter box: %.1f ms the slowest key, %.1f ms the median\n",
      kTyped, Median(slowest_key), Median(median_key));
  std::printf(
      "viewer, peak memory: %.1f MiB, of which %.1f MiB the empty window's "
      "(%.1f MiB for the records); the words' scratch file %.1f MiB\n",
      Median(rss), Median(empty_rss), Median(rss) - Median(empty_rss), Median(words_mib));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], kChild) == 0) {
    int qt_argc = 1;
    return Child(qt_argc, argv, argv[2], std::stoull(argv[3]), argv[4]);
  }
  if (argc == 4 && std::strcmp(argv[1], kInline) == 0) {
    int qt_argc = 1;
    return InlineChild(qt_argc, argv, argv[2], argv[3]);
  }
  std::vector<uint64_t> sizes = {20000, 100000};
  uint64_t rounds = kDefaultRounds;
  zevro::bench::WorkOptions work_options;
  CLI::App app("zevview opening large caches, against zevexport list and search of them",
               "viewer_bench");
  app.add_option("--records", sizes, "records of each cache")->delimiter(',');
  zevro::bench::AddCount(app, "--rounds", &rounds, "rounds, each kind once per round");
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const auto made_work = zevro::bench::MakeWorkDirectory(work_options.parent, "zevview-bench");
  if (!made_work) return Fail("mkdtemp");
  const std::string& work = *made_work;
  const std::string self = fs::canonical("/proc/self/exe").string();
  for (const uint64_t records : sizes) {
    const std::string cache = work + "/cache-" + std::to_string(records);
    if (!zevro::bench::WriteDbCache(cache, records, {"--varied-text", "--linked-site"})) {
      return Fail("zevdbcache");
    }
    // The live records, as zevexport lists them: a line each after the
    // header.
    const std::string listing = work + "/list.csv";
    const std::string list_command =
        std::string(ZEVEXPORT_PATH) + " list " + cache + " > " + listing;
    if (std::system(list_command.c_str()) != 0) return Fail("zevexport list");
    uint64_t live = 0;
    {
      FILE* file = std::fopen(listing.c_str(), "r");
      if (file == nullptr) return Fail("reading the list");
      for (int c; (c = std::fgetc(file)) != EOF;) live += c == '\n' ? 1 : 0;
      std::fclose(file);
      live -= 1;
    }
    std::printf("cache: %llu records (%llu live), pages of varied text\n",
                static_cast<unsigned long long>(records), static_cast<unsigned long long>(live));
    if (!Measure(self, cache, live, work + "/figures", rounds)) return 1;
    if (!work_options.keep) fs::remove_all(cache);
  }
  if (!work_options.keep) fs::remove_all(work);
  return 0;
}
