// The README and the documents link one another by relative paths, often to
// a heading. Moving text between them must not leave a link that leads
// nowhere: every relative link must name a file of the tree and, where it
// names a heading of a Markdown file, a heading that file has.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

struct Link {
  int line;
  std::string target;  // as written: a path, a #heading, or both

  bool operator==(const Link&) const = default;
};

// An address with a scheme (https:, mailto:) leads out of the tree.
bool HasScheme(std::string_view target) {
  size_t i = 0;
  while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) ||
                               target[i] == '+' || target[i] == '.' || target[i] == '-')) {
    ++i;
  }
  return i > 0 && i < target.size() && target[i] == ':' &&
         std::isalpha(static_cast<unsigned char>(target[0]));
}

// The lines of a text, outside fenced code blocks, with their numbers.
template <typename Visit>
void ForEachProseLine(std::string_view text, Visit visit) {
  bool fenced = false;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.starts_with("```")) {
      fenced = !fenced;
    } else if (!fenced) {
      visit(number, line);
    }
  }
}

// The targets of inline links and images, [text](target), that stay in the tree.
std::vector<Link> RelativeLinks(std::string_view text) {
  std::vector<Link> links;
  ForEachProseLine(text, [&](int number, std::string_view line) {
    for (size_t at = line.find("]("); at != std::string_view::npos; at = line.find("](", at)) {
      at += 2;
      const size_t close = line.find(')', at);
      if (close == std::string_view::npos) break;
      const std::string_view target = line.substr(at, close - at);
      if (!HasScheme(target)) links.push_back({number, std::string(target)});
    }
  });
  return links;
}

// The anchors of a document's headings as the forge makes them: lower case,
// spaces as '-', every other character but letters, digits, '-' and '_' left out.
std::set<std::string> HeadingAnchors(std::string_view text) {
  std::set<std::string> anchors;
  ForEachProseLine(text, [&](int, std::string_view line) {
    if (!line.starts_with('#')) return;
    line.remove_prefix(line.find_first_not_of('#'));
    if (!line.starts_with(' ')) return;
    std::string anchor;
    for (const char c : line.substr(1)) {
      const auto byte = static_cast<unsigned char>(c);
      if (std::isalnum(byte) || c == '-' || c == '_') {
        anchor += static_cast<char>(std::tolower(byte));
      } else if (c == ' ') {
        anchor += '-';
      }
    }
    anchors.insert(anchor);
  });
  return anchors;
}

// What is wrong with a link of the document at `from`, or "" when it resolves.
std::string Fault(const fs::path& from, const Link& link) {
  const size_t hash = link.target.find('#');
  const std::string path = link.target.substr(0, hash);
  const fs::path file = path.empty() ? from : from.parent_path() / path;
  if (!fs::exists(file)) return "no file " + path;
  if (hash == std::string::npos) return "";
  const std::string anchor = link.target.substr(hash + 1);
  if (file.extension() != ".md") return "a heading in a file that is no document";
  if (HeadingAnchors(ReadFile(file)).count(anchor) == 0) return "no heading #" + anchor;
  return "";
}

TEST(DocLinksTest, FindsTheLinksThatStayInTheTreeAndTheirHeadings) {
  const std::string text =
      "# Zevro, the `zevscan` page\n"
      "See [the list](docs/zevexport.md#zevexport-list) and ![a picture](docs/a.png).\n"
      "Two [a](x.md) [b](#zevro-the-zevscan-page); [web](https://example.org/) "
      "[mail](mailto:a@b.example) stay out.\n"
      "```\n"
      "[in code](nowhere.md)\n"
      "# not a heading\n"
      "```\n"
      "## Exit statuses of `zevscan`\n"
      "#hashtag\n";
  const std::vector<Link> expected = {{2, "docs/zevexport.md#zevexport-list"},
                                      {2, "docs/a.png"},
                                      {3, "x.md"},
                                      {3, "#zevro-the-zevscan-page"}};
  EXPECT_EQ(RelativeLinks(text), expected);
  EXPECT_EQ(HeadingAnchors(text),
            (std::set<std::string>{"zevro-the-zevscan-page", "exit-statuses-of-zevscan"}));
}

TEST(DocLinksTest, ALinkResolvesOnlyToAFileThereAndAHeadingItHas) {
  const TempDir dir;
  WriteFile(dir / "a.md", "# Where to start\n\nText.\n");
  WriteFile(dir / "pic.png", "");
  const fs::path from = dir / "a.md";
  const struct {
    std::string target;
    std::string fault;
  } cases[] = {
      {"a.md", ""},
      {"pic.png", ""},
      {"a.md#where-to-start", ""},
      {"#where-to-start", ""},
      {"b.md", "no file b.md"},
      {"a.md#text", "no heading #text"},
      {"#where", "no heading #where"},
      {"pic.png#top", "a heading in a file that is no document"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fault(from, {1, c.target}), c.fault) << c.target;
}

TEST(DocLinksTest, EveryRelativeLinkOfTheDocumentsResolves) {
  const fs::path root = ZEVRO_SOURCE_DIR;
  std::vector<fs::path> documents = {root / "README.md", root / "bench" / "README.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  size_t links = 0;
  for (const fs::path& document : documents) {
    for (const Link& link : RelativeLinks(ReadFile(document))) {
      ++links;
      EXPECT_EQ(Fault(document, link), "")
          << document.lexically_relative(root).string() << ":" << link.line << ": " << link.target;
    }
  }
  // The README links the documents: finding none would mean the search is broken.
  EXPECT_GT(links, 0u);
}

}  // namespace
}  // namespace zevro
