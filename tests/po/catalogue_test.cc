// The translations of po/ against the texts of the program sources (the
// template xgettext made from them in the build), checked with gettext's
// own tools: each language translates every text and no other, with no
// fuzzy or untranslated entry, and msgfmt --check finds nothing (format
// directives that match the English, a sound header).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Translations() {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(ZEVRO_PO_DIR)) {
    if (entry.path().extension() == ".po") found.push_back(entry.path());
  }
  return found;
}

TEST(CatalogueTest, EveryTextTranslatedAndNoOther) {
  const std::vector<fs::path> translations = Translations();
  ASSERT_FALSE(translations.empty());
  ASSERT_TRUE(fs::exists(ZEVRO_POT_PATH));
  for (const fs::path& po : translations) {
    SCOPED_TRACE(po.string() + " (tools/update-po.sh brings it up to date)");
    const ProgramRun check =
        RunProgram({"msgfmt", "--check", "--statistics", "-o", "/dev/null", po.string()});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_TRUE(std::regex_match(check.err, std::regex("[0-9]+ translated messages?\\.\n")))
        << check.err;
    const ProgramRun missing = RunProgram({"msgcmp", po.string(), ZEVRO_POT_PATH});
    EXPECT_EQ(missing.status, 0) << "texts of the sources without a translation:\n" << missing.err;
    const ProgramRun gone =
        RunProgram({"msgcmp", "--use-untranslated", ZEVRO_POT_PATH, po.string()});
    EXPECT_EQ(gone.status, 0) << "translations of texts the sources no longer have:\n" << gone.err;
  }
}

}  // namespace
}  // namespace zevro
