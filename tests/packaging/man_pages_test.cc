// The man pages: every page in packaging/man shows without a warning of man
// and groff, and each part of a page marked "; --help: COMMAND [SUB]"
// documents exactly the options that the built program's --help lists
// (see the head of each page's source for how to keep them in step).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_dir.h"
#include "tests/support/program_run.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// The page sources, packaging/man/NAME.1.scd, by NAME.
std::vector<std::string> PageNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(ZEVRO_MAN_SOURCE_DIR)) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with(".1.scd")) names.push_back(file.substr(0, file.size() - 6));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The option names in a text: "-x" or "--long" where no letter, digit,
// "_" or "-" stands before them.
std::set<std::string> OptionsIn(const std::string& text, const std::regex& option) {
  std::set<std::string> options;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    options.insert((*it)[1].str());
  }
  return options;
}

const std::regex kHelpOption("(?:^|[^A-Za-z0-9_-])(--?[A-Za-z][A-Za-z0-9-]*)");
const std::regex kPageOption("\\*(--?[A-Za-z][A-Za-z0-9-]*)\\*");

// A part of a page source: the command whose --help it follows, and its
// text, from its marker to the next marker or heading.
struct Part {
  std::vector<std::string> command;
  std::string text;
};

std::vector<Part> MarkedParts(const std::string& source) {
  std::vector<Part> parts;
  bool open = false;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("; --help:")) {
      Part part;
      std::istringstream words(line.substr(9));
      for (std::string word; words >> word;) part.command.push_back(word);
      parts.push_back(part);
      open = true;
    } else if (line.starts_with("#")) {
      open = false;
    } else if (open) {
      parts.back().text += line + "\n";
    }
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string Listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text.empty() ? " (none)" : text;
}

// The built program's --help, in the C locale.
ProgramRun Help(std::vector<std::string> command) {
  command[0] = (fs::path(ZEVRO_BUILT_PROGRAM_DIR) / command[0]).string();
  command.push_back("--help");
  setenv("LC_ALL", "C.UTF-8", 1);
  return RunProgram(command);
}

TEST(ManPages, ShowWithoutWarnings) {
  const std::vector<std::string> names = PageNames();
  ASSERT_FALSE(names.empty());
  ASSERT_EQ(RunProgram({"man", "--version"}).status, 0) << "man is missing (Debian's man-db)";
  setenv("MANWIDTH", "80", 1);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const ProgramRun man = RunProgram({"man", "--warnings", "-E", "UTF-8", "-l",
                                       (fs::path(ZEVRO_MAN_DIR) / (name + ".1")).string()});
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(man.err, "");
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS"}) {
      EXPECT_NE(man.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    }
  }
}

TEST(ManPages, OptionsAreThoseOfHelp) {
  for (const std::string& name : PageNames()) {
    const std::string source = ReadFile(fs::path(ZEVRO_MAN_SOURCE_DIR) / (name + ".1.scd"));
    for (const Part& part : MarkedParts(source)) {
      SCOPED_TRACE(name + ".1.scd, the part of \"" + Joined(part.command) + " --help\"");
      ASSERT_FALSE(part.command.empty());
      const ProgramRun help = Help(part.command);
      ASSERT_EQ(help.status, 0) << help.err;
      const std::set<std::string> listed = OptionsIn(help.out, kHelpOption);
      const std::set<std::string> documented = OptionsIn(part.text, kPageOption);
      std::set<std::string> undocumented, gone;
      std::set_difference(listed.begin(), listed.end(), documented.begin(), documented.end(),
                          std::inserter(undocumented, undocumented.end()));
      std::set_difference(documented.begin(), documented.end(), listed.begin(), listed.end(),
                          std::inserter(gone, gone.end()));
      EXPECT_TRUE(undocumented.empty())
          << "in --help but not (in bold) in this part of the page:" << Listed(undocumented);
      EXPECT_TRUE(gone.empty()) << "on the page but not in --help:" << Listed(gone);
    }
  }
}

// A program whose page has no part for its own --help yet (one whose only
// argument means something else today): once it answers --help, its page
// needs that part. Run from a copy in an empty program directory without a
// display, where anything else it does (a scan finding no cache) fails.
TEST(ManPages, EveryProgramThatAnswersHelpHasAPart) {
  for (const std::string& name : PageNames()) {
    SCOPED_TRACE(name);
    const std::vector<Part> parts =
        MarkedParts(ReadFile(fs::path(ZEVRO_MAN_SOURCE_DIR) / (name + ".1.scd")));
    if (std::any_of(parts.begin(), parts.end(),
                    [&](const Part& part) { return part.command == std::vector{name}; })) {
      continue;
    }
    TempProgramDir dir((fs::path(ZEVRO_BUILT_PROGRAM_DIR) / name).string());
    EXPECT_NE(dir.Run("--help > /dev/null"), 0)
        << name << " answers --help: document its options in " << name
        << ".1.scd below a line \"; --help: " << name << "\"";
  }
}

// A program with subcommands: every word that its --help lists in a
// two-column line and that is a subcommand (its --help is a help of its
// own) has a part of the page.
TEST(ManPages, EverySubcommandHasAPart) {
  const std::regex listed_word("^ +([a-z][a-z0-9-]*)(?: {2,}|$)");
  for (const std::string& name : PageNames()) {
    SCOPED_TRACE(name);
    const std::vector<Part> parts =
        MarkedParts(ReadFile(fs::path(ZEVRO_MAN_SOURCE_DIR) / (name + ".1.scd")));
    std::set<std::string> documented;
    for (const Part& part : parts) {
      if (part.command.size() == 2 && part.command[0] == name) documented.insert(part.command[1]);
    }
    if (documented.empty()) continue;
    const ProgramRun top = Help({name});
    ASSERT_EQ(top.status, 0);
    std::set<std::string> subcommands;
    std::istringstream lines(top.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, listed_word)) continue;
      const ProgramRun sub = Help({name, match[1].str()});
      if (sub.status == 0 && sub.out != top.out) subcommands.insert(match[1].str());
    }
    EXPECT_EQ(subcommands, documented) << "subcommands in --help:" << Listed(subcommands)
                                       << "; parts of the page:" << Listed(documented);
  }
}

}  // namespace
}  // namespace zevro
