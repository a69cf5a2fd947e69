// words_bench: the words of a cache. For caches of real-library records
// whose pages hold varied text (zevdbcache --varied-text --linked-site):
// `zevexport search` of a word and of two words against `grep -ril WORD` over
// the raw files of the same cache, round by round in the same run (the
// median of the rounds' ratios); `zevexport mirror` with its word index, its
// time and peak memory (beside another zevexport's with --against); the
// index's size against the pages' text bytes; and, with the npm packages of
// the tests, the report's answer to two-word queries in Chromium.
//   words_bench [--records N,...] [--rounds R] [--against ZEVEXPORT] [--keep] [--dir PARENT]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/export/export_bench.h"
#include "bench/harness/bench_options.h"
#include "bench/harness/child_run.h"
#include "bench/harness/db_cache.h"
#include "bench/harness/rounds.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultRounds = 5;
// Passed to the browser script as its second argument; --rounds does not change it.
constexpr uint64_t kBrowserRounds = 3;
constexpr char kGrep[] = "/bin/grep";
// The printed labels in main spell museum and haven out, so a change of these two words needs the
// same change there.
constexpr char kWord[] = "museum";
constexpr char kSecondWord[] = "haven";
// Two-word queries for the report, of words common and less so.
const std::vector<std::string> kQueries = {"museum haven", "trein station", "gids van",
                                           "plein kaart", "stad brug"};

int Fail(const std::string& what) {
  std::fprintf(stderr, "words_bench: %s failed\n", what.c_str());
  return 1;
}

// Sums the regular files at every depth. The error_code form makes a directory that cannot be
// opened an empty walk, so its total is 0 rather than an exception.
uint64_t TreeBytes(const std::string& path) {
  std::error_code error;
  uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(path, error)) {
    if (entry.is_regular_file(error)) bytes += entry.file_size(error);
  }
  return bytes;
}

// A file that cannot be opened reads as an empty string, which TextBytes then turns into nothing
// because it finds no header field.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pages' text bytes, as the index's header tells them.
std::optional<uint64_t> TextBytes(const std::string& mirror) {
  // The search stops at 200 bytes, so that the same letters among the words further on cannot pass
  // for the header; the field and its digits must lie within them.
  const std::string head = ReadAll(mirror + "/search/words.js").substr(0, 200);
  const size_t at = head.find("textBytes:");
  if (at == std::string::npos) return std::nullopt;
  // Skips the 10 characters of the name and its colon; stoull reads up to the first character that
  // is no digit, so "textBytes:5230," gives 5230.
  return std::stoull(head.substr(at + 10));
}

// In the unit of the values given: seconds or ratios in main, milliseconds in MeasureReport.
struct Spread {
  double median, low, high;
};

// Needs at least one value, since min_element and max_element of an empty vector return end(),
// which must not be dereferenced.
Spread SpreadOf(const std::vector<double>& values) {
  return {zevro::bench::Median(values), *std::min_element(values.begin(), values.end()),
          *std::max_element(values.begin(), values.end())};
}

// The report in Chromium, through the tests' npm packages; false when they
// are not installed.
bool MeasureReport(const std::string& work, const std::string& mirror) {
  const std::string packages = ZEVRO_NODE_PACKAGES;
  if (!fs::is_directory(packages + "/node_modules/playwright-core")) {
    std::printf("report in Chromium: not measured (no npm packages in %s; ctest -R NodePackages)\n",
                packages.c_str());
    // Not a failure of the benchmark: main only notes the false and goes on with the other
    // figures.
    return false;
  }
  // The script runs beside the packages, with the browser's start of the
  // tests that it imports.
  const std::string script = packages + "/report_answer.mjs";
  std::error_code error;
  // Without overwrite_existing, a copy left by an earlier run would stay in place and run instead
  // of the current script.
  fs::copy_file(std::string(ZEVRO_BENCH_ARCHIVE_DIR) + "/report_answer.mjs", script,
                fs::copy_options::overwrite_existing, error);
  fs::copy_file(std::string(ZEVRO_ARCHIVE_TESTS_DIR) + "/offline_chromium.mjs",
                packages + "/offline_chromium.mjs", fs::copy_options::overwrite_existing, error);
  const std::string output = work + "/answer.json";
  // The script's arguments in order: the mirror, the number of rounds, then one per query. The
  // quotes keep the two words of a query together through the shell that std::system starts.
  std::string command = "node '" + script + "' '" + mirror + "' " + std::to_string(kBrowserRounds);
  for (const std::string& query : kQueries) command += " '" + query + "'";
  command += " > '" + output + "'";
  if (std::system(command.c_str()) != 0) return false;
  const nlohmann::json figures = nlohmann::json::parse(ReadAll(output));
  std::printf("report in Chromium: page loaded in %d ms, the index %d ms after the start\n",
              figures["load"].get<int>(), figures["index"].get<int>());
  // Each kind must be an array with at least one number, in milliseconds; they are printed
  // unscaled, where main multiplies its seconds by 1000.
  for (const char* kind : {"fresh", "typed", "snippets"}) {
    const Spread spread = SpreadOf(figures[kind].get<std::vector<double>>());
    std::printf("  %-9s %6.1f ms (%.1f to %.1f) over %zu answers\n", kind, spread.median,
                spread.low, spread.high, figures[kind].size());
  }
  return true;
}

}  // namespace

// For each size, times the searches against grep in rounds, then mirrors the cache once and sets
// the index beside the text. Mirrors go before the next size starts, but the caches stay until the
// end, so the disk must hold all of them together.
int main(int argc, char** argv) {
  std::vector<uint64_t> sizes = {20000, 100000};
  uint64_t rounds = kDefaultRounds;
  std::string against;
  zevro::bench::WorkOptions work_options;
  CLI::App app("zevexport search against grep -ril, the word index, the report's search",
               "words_bench");
  app.add_option("--records", sizes, "records of each cache")->delimiter(',');
  zevro::bench::AddCount(app, "--rounds", &rounds, "rounds, each kind once per round");
  app.add_option("--against", against, "another zevexport whose mirror to measure beside");
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  const auto made_work =
      zevro::bench::MakeWorkDirectory(work_options.parent, "zevexport-words-bench");
  if (!made_work) return Fail("mkdtemp");
  const std::string& work = *made_work;
  std::error_code error;
  bool measured_report = false;
  for (const uint64_t records : sizes) {
    const std::string cache = work + "/cache-" + std::to_string(records);
    if (!zevro::bench::WriteDbCache(cache, records, {"--varied-text", "--linked-site"})) {
      return Fail("zevdbcache");
    }
    std::printf("cache: %llu records, %llu bytes of fat.db and cached files\n",
                static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(TreeBytes(cache)));

    std::vector<double> grep, one, two, one_ratio, two_ratio;
    // Runs one round more than asked for: with 5, rounds 0 to 5 run and 1 to 5 count.
    for (uint64_t round = 0; round <= rounds; ++round) {
      const auto grepped =
          zevro::bench::RunChild({kGrep, "-ril", kWord, cache}, zevro::bench::kOutputDiscarded);
      const auto searched = zevro::bench::RunExporter({"search", cache, kWord});
      const auto both = zevro::bench::RunExporter({"search", cache, kWord, kSecondWord});
      // grep exits with 1 when no file matches, so the cache must hold the word. The checks
      // precede the skip, so the warming round has to succeed as well.
      if (!grepped || grepped->status != 0) return Fail("grep -ril");
      if (!searched || searched->status != 0 || !both || both->status != 0) {
        return Fail("zevexport search");
      }
      if (round == 0) continue;  // warms the page cache
      grep.push_back(grepped->seconds);
      one.push_back(searched->seconds);
      two.push_back(both->seconds);
      // Both divide by the grep of the same round, so that a slow spell of the machine weighs on
      // both sides: 0.05 s against 0.20 s gives 0.25. The two-word search is held against the
      // one-word grep too.
      one_ratio.push_back(searched->seconds / grepped->seconds);
      two_ratio.push_back(both->seconds / grepped->seconds);
    }
    auto line = [](const char* name, const std::vector<double>& seconds,
                   const std::vector<double>* ratios) {
      const Spread time = SpreadOf(seconds);
      std::printf("  %-34s %8.1f ms (%.1f to %.1f)", name, time.median * 1000, time.low * 1000,
                  time.high * 1000);
      if (ratios != nullptr) {
        const Spread ratio = SpreadOf(*ratios);
        std::printf("   %5.2f x grep (%.2f to %.2f)", ratio.median, ratio.low, ratio.high);
      }
      std::printf("\n");
    };
    std::printf("%llu rounds, medians (spread):\n", static_cast<unsigned long long>(rounds));
    line("grep -ril museum", grep, nullptr);
    line("zevexport search museum", one, &one_ratio);
    line("zevexport search museum haven", two, &two_ratio);

    const std::string mirror = work + "/spiegel-" + std::to_string(records);
    // Timed in a single run, with no median; the rounds above have already read the cache.
    const auto mirrored = zevro::bench::RunExporter({"mirror", cache, mirror});
    if (!mirrored || mirrored->status != 0) return Fail("zevexport mirror");
    const std::optional<uint64_t> text_bytes = TextBytes(mirror);
    if (!text_bytes) return Fail("reading the index");
    const uint64_t index_bytes = fs::file_size(mirror + "/search/words.js", error);
    // Takes in words.js too, so the second share includes the first: for 1000 bytes of text, an
    // index of 300 and 900 bytes of other files give 0.300 and 1.200.
    const uint64_t all_bytes = TreeBytes(mirror + "/search");
    std::printf("mirror: %.2f s, peak memory %lld KiB\n", mirrored->seconds,
                static_cast<long long>(mirrored->max_rss_kib));
    if (!against.empty()) {
      const std::string other = work + "/ander-" + std::to_string(records);
      const auto compared = zevro::bench::RunExporter({"mirror", cache, other}, against);
      if (!compared || compared->status != 0) return Fail(against + " mirror");
      std::printf("mirror of %s: %.2f s, peak memory %lld KiB\n", against.c_str(),
                  compared->seconds, static_cast<long long>(compared->max_rss_kib));
      // Only its time and memory are wanted, so the tree goes at once, even with --keep.
      fs::remove_all(other, error);
    }
    std::printf(
        "index: %llu bytes for %llu bytes of the pages' text (%.3f); with the texts for "
        "the snippets %llu bytes (%.3f)\n",
        static_cast<unsigned long long>(index_bytes), static_cast<unsigned long long>(*text_bytes),
        static_cast<double>(index_bytes) / static_cast<double>(*text_bytes),
        static_cast<unsigned long long>(all_bytes),
        static_cast<double>(all_bytes) / static_cast<double>(*text_bytes));
    // Has to come before the mirror is removed below. The flag keeps a size listed twice from
    // being measured again.
    if (!measured_report && records == sizes.front()) measured_report = MeasureReport(work, mirror);
    fs::remove_all(mirror, error);
  }
  if (work_options.keep) {
    std::printf("kept: %s\n", work.c_str());
  } else {
    fs::remove_all(work, error);
  }
  return 0;
}
