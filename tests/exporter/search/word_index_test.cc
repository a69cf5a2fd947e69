/*
 * Checks the search index that WordIndexWriter writes as scripts: words.js with the rows of each
 * word, and numbered text files with the stored page texts. ReadBack and DecodePostings read these
 * files again without the writer's help, so the result can be held against an index built plainly
 * in memory. The writer must get its pages through Add, and Finish then merges what was spilled to
 * the scratch file and writes the output. The main test runs once with default limits and once
 * with very small ones, and both must give the same words. The others make the scratch file fail
 * and check the encodings on their own.
 */
#include "exporter/search/word_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "exporter/search/word_folding.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro::exporter {
namespace {

// The rows of a word's postings, read back as the report reads them.
std::vector<uint32_t> DecodePostings(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint32_t> rows;
  // Starting at -1 lets the first row be coded like the others: a stored value is the distance to
  // the row before, less one, so row 0 is the value 0.
  int64_t row = -1;
  uint64_t value = 0;
  int shift = 0;
  for (const char c : text) {
    const uint64_t d = digits.find(c);
    EXPECT_NE(d, std::string::npos) << text;
    // Each character carries five bits of the value, lowest group first; bit 32 says that another
    // group follows.
    value |= (d & 31) << shift;
    if (d & 32) {
      shift += 5;
      continue;
    }
    row += static_cast<int64_t>(value) + 1;
    rows.push_back(static_cast<uint32_t>(row));
    value = 0;
    shift = 0;
  }
  return rows;
}

struct ReadIndex {
  nlohmann::json about;
  std::map<std::string, std::vector<uint32_t>> words;
  std::map<uint32_t, std::string> texts;
};

// The index in `out`/search as a browser gets it.
ReadIndex ReadBack(const std::string& out) {
  ReadIndex index;
  const std::string words = ReadFile(out + "/search/words.js");
  // The file reads zevroWords({...},\"word postings word postings\"); on one line. The first
  // `},\"` ends the leading object, which holds just numbers and a list of numbers.
  const size_t stream = words.find("},\"");
  EXPECT_TRUE(words.starts_with("zevroWords({") && words.ends_with("\");\n"));
  // 11 is the length of \"zevroWords(\"; the closing brace is kept.
  std::string about = words.substr(11, stream + 1 - 11);
  // The keys of the object as JSON wants them.
  for (const char* key : {"rows", "textBytes", "chunks"}) {
    const size_t at = about.find(std::string(key) + ":");
    about.replace(at, std::string(key).size(), "\"" + std::string(key) + "\"");
  }
  index.about = nlohmann::json::parse(about);
  // Skips the three characters of `},\"` and leaves out the last four, the quote, bracket,
  // semicolon and LF.
  const std::string pairs = words.substr(stream + 3, words.size() - stream - 3 - 4);
  std::vector<std::string> parts;
  // A trailing space would add an empty part at the end, which makes the count odd and fails the
  // check below.
  for (size_t at = 0; !pairs.empty() && at <= pairs.size();) {
    const size_t space = std::min(pairs.find(' ', at), pairs.size());
    parts.push_back(pairs.substr(at, space - at));
    at = space + 1;
  }
  EXPECT_EQ(parts.size() % 2, 0u);
  std::string last;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    EXPECT_LT(last, parts[i]);  // in order, each once
    last = parts[i];
    index.words[parts[i]] = DecodePostings(parts[i + 1]);
  }
  // Entry k is the first row of text-k.js, so the entries also bound which rows a file may hold.
  const std::vector<uint32_t> chunks = index.about["chunks"];
  for (size_t k = 0; k < chunks.size(); ++k) {
    const std::string file = ReadFile(out + "/search/text-" + std::to_string(k) + ".js");
    const std::string head = "zevroTexts(" + std::to_string(k) + ",";
    EXPECT_TRUE(file.starts_with(head) && file.ends_with(");\n"));
    // The file holds one flat list in which rows and texts alternate; the 3 is the length of the
    // closing \");\\n\".
    const nlohmann::json list =
        nlohmann::json::parse(file.substr(head.size(), file.size() - head.size() - 3));
    // The rows of a text file, from its first row to the next file's.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      const uint32_t row = list[i];
      EXPECT_GE(row, chunks[k]);
      if (k + 1 < chunks.size()) {
        EXPECT_LT(row, chunks[k + 1]);
      }
      index.texts[row] = list[i + 1];
    }
  }
  return index;
}

// Pages of words drawn from a small vocabulary, with accents and signs.
std::vector<std::string> Pages(size_t count) {
  const std::vector<std::string> vocabulary = {"Café", "café", "gids",   "Straße",  "œuvre",
                                               "de",   "het",  "kaart",  "Zürich",  "1997",
                                               "een",  "stad", "museum", "“markt”", "rij"};
  // The fixed seed gives the same numbers on every run, and taking remainders avoids the standard
  // distributions, whose results differ between libraries.
  std::mt19937 random(7);
  std::vector<std::string> pages(count);
  for (std::string& page : pages) {
    const size_t words = 1 + random() % 60;
    for (size_t w = 0; w < words; ++w) page += vocabulary[random() % vocabulary.size()] + ", ";
  }
  // A page without words must still get its entry in the texts.
  pages[3] = "";
  // Needs escapes in the script and is longer than kMaxStoredText. The cut falls among the x's, so
  // it splits no UTF-8 character.
  pages[5] = "\"aanhalingstekens\" \\ \x01 \xE2\x80\xA8 en een lange tekst " +
             std::string(kMaxStoredText, 'x');
  return pages;
}

TEST(WordIndexTest, RunsSpilledAndMergedGiveTheIndexOfAllInMemory) {
  const std::vector<std::string> pages = Pages(400);
  const uint32_t rows = 600;  // the report has rows without a page too
  std::vector<uint32_t> order(pages.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Pages are added out of row order, yet the postings must come out ascending.
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  TempDir dir;
  struct Run {
    const char* name;
    WordIndexLimits limits;
    uint64_t runs;  // at least
  };
  // With 2048 bytes of memory the pages spill into at least 20 runs, and merging two at a time
  // then takes more than one pass.
  const Run runs[] = {
      {"all", {}, 1},
      {"spilled", {.memory = 2048, .texts_per_file = 7, .merge_ways = 2}, 20},
  };
  std::map<std::string, std::map<std::string, std::string>> written;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    const std::string out = dir.path() + "/" + run.name;
    std::unique_ptr<OutputTree> tree = OpenOutputTree(out, true);
    ASSERT_NE(tree, nullptr);
    std::vector<uint32_t> text_rows;
    for (uint32_t i = 0; i < pages.size(); ++i) text_rows.push_back(i + 100);
    text_rows.push_back(599);  // a row whose file held no text after all
    WordIndexWriter writer(OpenScratchFile(out), text_rows, run.limits);
    std::vector<std::string> files;
    // Asked for before the first Add, so the names can rest on nothing but the rows and limits
    // given above. The 7 drops \"search/\".
    for (const std::string& file : writer.Files()) files.push_back(file.substr(7));
    for (const uint32_t i : order) ASSERT_TRUE(writer.Add(i + 100, pages[i]));
    ASSERT_TRUE(writer.Finish(rows, *tree));
    EXPECT_GE(writer.figures().runs, run.runs);
    written[run.name] = FilesIn(out + "/search");
    // The files it said it would write, and nothing else.
    std::vector<std::string> made;
    for (const auto& [name, bytes] : written[run.name]) made.push_back(name);
    // `made` comes out of a map and is sorted already; `files` has to be brought into the same
    // order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(made, files);
    // The one entry is the search folder: no scratch file shows beside it, even while the writer
    // still exists.
    EXPECT_EQ(FilesIn(out).size(), 1u);

    const ReadIndex index = ReadBack(out);
    EXPECT_EQ(index.about["rows"], rows);
    std::map<std::string, std::vector<uint32_t>> expected;
    uint64_t text_bytes = 0;
    for (uint32_t i = 0; i < pages.size(); ++i) {
      text_bytes += pages[i].size();
      for (const std::string& word : FoldedWords(pages[i])) {
        std::vector<uint32_t>& list = expected[word];
        // Rows go up with i, so looking at the last one is enough to list a row once for a word
        // that the page repeats.
        if (list.empty() || list.back() != i + 100) list.push_back(i + 100);
      }
      const std::string stored = pages[i].substr(0, kMaxStoredText);
      EXPECT_EQ(index.texts.at(i + 100), stored) << i;
    }
    // Counts the pages in full, although the stored texts are cut.
    EXPECT_EQ(index.about["textBytes"], text_bytes);
    EXPECT_TRUE(index.words == expected);
  }
  // The same words with the same rows, byte for byte; only the text files
  // differ.
  auto words = [&](const char* run) {
    // Leaves out the leading object, whose \"chunks\" differ with the number of texts per file.
    const std::string& file = written[run]["words.js"];
    return file.substr(file.find("},\""));
  };
  EXPECT_TRUE(words("all") == words("spilled"));
  EXPECT_GT(written["spilled"].size(), written["all"].size());
}

// A scratch file that takes `room` bytes, then fails.
class FullScratch final : public ScratchFile {
 public:
  explicit FullScratch(size_t room) : room_(room) {}
  bool Append(std::string_view bytes) override {
    // A refused append changes nothing, so a later, smaller one could still succeed; the writer
    // itself has to remember the failure, which ok() below checks.
    if (bytes.size() > room_) return false;
    room_ -= bytes.size();
    data_.append(bytes);
    return true;
  }
  uint64_t Size() const override { return data_.size(); }
  bool Clear() override {
    data_.clear();
    return true;
  }
  // Reads like pread: fewer bytes than asked near the end, and 0 from the end on.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (offset >= data_.size()) return 0;
    const size_t got = std::min<size_t>(n, data_.size() - offset);
    std::memcpy(buffer, data_.data() + offset, got);
    return static_cast<int64_t>(got);
  }

 private:
  // Room left over the whole life of the file; Clear empties the data but gives none of it back.
  size_t room_;
  std::string data_;
};

TEST(WordIndexTest, AScratchFileThatFailsFailsTheIndex) {
  TempDir dir;
  std::unique_ptr<OutputTree> tree = OpenOutputTree(dir.path(), false);
  for (const size_t room : {size_t{0}, size_t{100}, size_t{5000}}) {
    SCOPED_TRACE(room);
    WordIndexWriter writer(std::make_unique<FullScratch>(room), {7}, {.memory = 512});
    bool added = true;
    // Stops adding at the first failure. Whether Add or Finish meets the full file depends on
    // `room`, so the check below accepts either.
    for (const std::string& page : Pages(50)) added = added && writer.Add(7, page);
    EXPECT_FALSE(added && writer.Finish(10, *tree));
    EXPECT_FALSE(writer.ok());
  }
  // Without a scratch file the writer fails from its first Add.
  WordIndexWriter none(nullptr, {1});
  EXPECT_FALSE(none.Add(1, "woord"));
  EXPECT_FALSE(none.Finish(2, *tree));
}

TEST(WordIndexTest, TextsAsStringsOfAScript) {
  struct Case {
    std::string text;
    std::string script;
  };
  // U+2028 and U+2029 are escaped because older JavaScript ends a line at them, even inside a
  // string. The ellipsis shares their first two bytes and must stay as it is.
  const Case cases[] = {
      {"", "\"\""},
      {"Café \"x\" \\ y", "\"Café \\\"x\\\" \\\\ y\""},
      {std::string("a\x01\nb\x1F", 5), "\"a\\u0001\\u000Ab\\u001F\""},
      {"\xE2\x80\xA8 \xE2\x80\xA9 \xE2\x80\xA6", "\"\\u2028 \\u2029 \xE2\x80\xA6\""},
  };
  for (const Case& c : cases) {
    std::string script;
    AppendScriptString(c.text, &script);
    EXPECT_EQ(script, c.script);
  }
  std::string postings;
  // The values are 0, 0, 38 and 959. 38 is 6 + 1 * 32, so 6 with the bit 32 is \"m\" and 1 is
  // \"B\"; 959 is 31 + 29 * 32, giving \"/\" and \"d\".
  AppendPostings({0, 1, 40, 1000}, &postings);
  EXPECT_EQ(postings, "AAmB/d");
  EXPECT_EQ(DecodePostings(postings), (std::vector<uint32_t>{0, 1, 40, 1000}));
}

}  // namespace
}  // namespace zevro::exporter
