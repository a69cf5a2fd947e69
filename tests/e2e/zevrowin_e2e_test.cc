// The desktop entry of the built zevrowin and its icon, which lie beside
// the programs, and the entry that an install writes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/resources/resources.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// Checks the desktop entry twice: as it lies in the build's program directory, by searching its
// text, and as an install writes it, by parsing it back. For the installed entry, RunShell runs
// the install and the validator on command lines whose paths Quote has protected. DesktopValue
// then undoes the file's string escapes, and ExecArguments splits its result into arguments. That
// order matters, because the Exec quoting lies beneath the string escapes.
TEST(ZevrowinTest, DesktopEntryAndIconBesideThePrograms) {
  fs::path bin = ZEVRO_BUILT_PROGRAM_DIR;
  std::ifstream in(bin / "zevrowin.desktop");
  ASSERT_TRUE(in);
  std::stringstream entry;
  entry << in.rdbuf();
  EXPECT_NE(entry.str().find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.str().find("Exec=\"" + (bin / "zevrowin").string() + "\"\n"), std::string::npos);
  EXPECT_NE(entry.str().find("Icon=" + (bin / "zevrowin.png").string() + "\n"), std::string::npos);
  QImage icon(QString::fromStdString((bin / "zevrowin.png").string()));
  ASSERT_EQ(icon.size(), QSize(32, 32));
  // The conversion gives a known pixel layout whatever format the PNG was loaded in. ARGB32
  // carries alpha in the top byte, so the palette colour is compared as fully opaque.
  EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32).pixel(2, 1),
            0xFF000000u | CacheIcon().palette[0]);
}

// The value of `key` in the entry, with the string escapes of the
// freedesktop.org desktop entry format undone (\s \n \t \r \\).
std::optional<std::string> DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    // The "=" belongs to the match, so a longer key that begins with the same letters is passed
    // over. The first match wins, whichever group it stands in.
    if (!line.starts_with(key + "=")) continue;
    std::string raw = line.substr(key.size() + 1), value;
    for (size_t i = 0; i < raw.size(); ++i) {
      // A backslash that ends the value has nothing to escape and is kept as it is.
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        value += raw[i];
        continue;
      }
      const char c = raw[++i];
      // Any other escaped character stands for itself, so a doubled backslash becomes one. The
      // text \\$HOME comes out as \$HOME, and ExecArguments then makes $HOME of it inside quotes.
      value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return value;
  }
  return std::nullopt;
}

// The arguments of an Exec value: split at spaces outside double quotes;
// inside them a backslash makes the next character plain; "%%" is "%".
std::vector<std::string> ExecArguments(const std::string& exec) {
  std::vector<std::string> arguments;
  std::string current;
  // `any` remembers that quotes were seen, so "" still counts as an empty argument, while a run of
  // spaces adds none.
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted && c == '\\' && i + 1 < exec.size()) {
      current += exec[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      // This holds inside quotes too: %%u gives the plain text %u. A single % falls through to the
      // last branch and is kept.
      current += '%';
      ++i;
    } else if (c == ' ' && !quoted) {
      if (any || !current.empty()) arguments.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
    }
  }
  if (any || !current.empty()) arguments.push_back(current);
  return arguments;
}

// The command's exit status, or -1 when it did not exit normally, so a signal never passes for 0.
int RunShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes one shell word: inside single quotes $ and spaces are plain. A single quote closes the
// word, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST(ZevrowinTest, InstalledDesktopEntryIsValidWithAbsoluteQuotedPaths) {
  ASSERT_EQ(RunShell("command -v desktop-file-validate >/dev/null"), 0)
      << "desktop-file-validate is missing (Debian's desktop-file-utils)";
  const TempDir temp("zevrowin_install_");
  ASSERT_FALSE(temp.path().empty());
  const fs::path root = temp.path();
  struct Case {
    const char* name;
    std::string prefix;  // as given to --prefix, from `root`
  };
  const Case cases[] = {
      {"absolute with a space and shell characters",
       (root / "Program Files/it's $HOME %u").string()},
      {"relative", "demo dir/zevro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The install runs after a cd to `root`, so a relative prefix is resolved against the same
    // directory here.
    const fs::path installed =
        fs::path(c.prefix).is_absolute() ? fs::path(c.prefix) : root / c.prefix;
    ASSERT_EQ(RunShell("cd " + Quote(root.string()) + " && " + Quote(ZEVRO_CMAKE_COMMAND) +
                       " --install " + Quote(ZEVRO_BUILD_DIR) + " --prefix " + Quote(c.prefix) +
                       " > /dev/null"),
              0);
    const fs::path file = installed / "zevrowin.desktop";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(RunShell("desktop-file-validate " + Quote(file.string()) + " > " +
                       Quote((root / "validate.log").string()) + " 2>&1"),
              0);
    std::ifstream in(file);
    std::stringstream entry;
    entry << in.rdbuf();
    const std::optional<std::string> exec = DesktopValue(entry.str(), "Exec");
    ASSERT_TRUE(exec.has_value());
    // Comparing the whole vector also shows that the space in the path did not split it.
    EXPECT_EQ(ExecArguments(*exec), std::vector<std::string>{(installed / "zevrowin").string()});
    // Path and Icon are plain strings without Exec quoting, so only the string escapes are undone.
    // A missing key gives nullopt, which fails the comparison.
    EXPECT_EQ(DesktopValue(entry.str(), "Path"), installed.string());
    EXPECT_EQ(DesktopValue(entry.str(), "Icon"), (installed / "zevrowin.png").string());
    EXPECT_EQ(access((installed / "zevrowin").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::exists(installed / "zevhelp"));
  }
}

}  // namespace
}  // namespace zevro
