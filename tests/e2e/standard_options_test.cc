// --help and --version of the programs, run as a user types them: with
// no display and with a DISPLAY that nobody answers, beside a settings file
// and a held instance lock. Each is answered on standard output with status
// 0, and strace shows that nothing of the program directory is touched
// (only the program itself is started, and zevexport looks for its message
// catalogue for a help in the user's language), no socket is made (no
// display is asked for) and no lock is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_display.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// What strace logged that the program must not do: a system call whose
// path names a file of the program directory (the start of the program
// itself and a look for the message catalogue aside), a socket, a lock.
std::vector<std::string> Touches(const std::string& log, const fs::path& program_dir,
                                 const fs::path& program) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // The call's path is its first quoted argument.
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    const std::string path =
        close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
    const bool started = line.find("execve(") != std::string::npos && path == program.string();
    const bool catalogue = line.find("access(") != std::string::npos &&
                           (path.starts_with((program_dir / "locale/").string()) ||
                            path.starts_with((program_dir / "../share/locale/").string()));
    const bool in_dir = path.starts_with(program_dir.string()) && !catalogue;
    const bool socket =
        line.find("socket(") != std::string::npos || line.find("connect(") != std::string::npos;
    const bool lock = line.find("flock(") != std::string::npos;
    if ((in_dir && !started) || socket || lock) found.push_back(line);
  }
  return found;
}

TEST(StandardOptionsTest, AnsweredBeforeAnyFileOrDisplayIsTouched) {
  const ProgramRun strace_there = RunProgram({"strace", "-V"});
  ASSERT_EQ(strace_there.status, 0) << "strace is missing (tools/install-deps.sh installs it)";
  const TempDir temp("zevro-options-");
  const fs::path dir = temp / "prog";
  fs::create_directories(dir);
  for (const char* built :
       {ZEVROWIN_PATH, ZEVHELP_PATH, ZEVMSGBOX_PATH, ZEVSCAN_PATH, ZEVEXPORT_PATH, ZEVVIEW_PATH}) {
    fs::copy_file(built, dir / fs::path(built).filename());
  }
  const std::string settings = "[Zevro]\r\nCache Directory=/nergens\r\n";
  WriteFile(dir / "zevro.ini", settings);
  WriteFile(dir / "zevro.hlp", "<html><title>Hulp</title></html>");
  const InstanceLock lock((dir / "zevrowin").string());
  ASSERT_FALSE(lock.previous_instance());

  const std::string version = std::string(" (Zevro) ") + ZEVRO_VERSION + "\n";
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::string out;  // the whole output, or its first line for a usage
    bool usage = false;
  } cases[] = {
      {"zevrowin", {"--version"}, "zevrowin" + version},
      {"zevrowin", {"--help"}, "Gebruik: zevrowin [--help] [--version]\n", true},
      {"zevrowin", {"-platform", "xcb", "--version"}, "zevrowin" + version},
      {"zevhelp", {"--version"}, "zevhelp" + version},
      {"zevhelp", {"--help"}, "Gebruik: zevhelp [--beside=X,Y,BREEDTE,HOOGTE] HELPBESTAND\n", true},
      {"zevhelp",
       {(dir / "zevro.hlp").string(), "--help"},
       "Gebruik: zevhelp [--beside=X,Y,BREEDTE,HOOGTE] HELPBESTAND\n",
       true},
      {"zevmsgbox", {"--version"}, "zevmsgbox" + version},
      {"zevscan", {"--version"}, "zevscan" + version},
      {"zevscan", {"--help"}, "Gebruik: zevscan [MAP]\n", true},
      {"zevscan", {(dir / "cache").string(), "--version"}, "zevscan" + version},
      {"zevexport", {"--version"}, "zevexport" + version},
      {"zevexport", {"list", (dir / "cache").string(), "--version"}, "zevexport" + version},
      {"zevexport", {"--help"}, "Usage: zevexport COMMAND [ARGUMENT]...\n", true},
      {"zevexport", {"mirror", "--help"}, "Usage: zevexport mirror CACHE_DIR OUT_DIR", true},
      {"zevview", {"--version"}, "zevview" + version},
      {"zevview", {"--help"}, "Usage: zevview [CACHE_DIR]\n", true},
      {"zevview", {(dir / "cache").string(), "--version"}, "zevview" + version},
  };
  // No display, and one that nobody answers.
  for (const std::string& display :
       {std::string(), std::string(":") + std::to_string(UnusedDisplay())}) {
    for (const Case& c : cases) {
      std::string args;
      for (const std::string& a : c.arguments) args += " " + a;
      SCOPED_TRACE(std::string(c.program) + args + " with DISPLAY=" + display);
      const fs::path program = dir / c.program;
      const std::string log = (temp / "strace.log").string();
      // The leak checker does not work under ptrace.
      // In English, whatever the locale of the one who runs the tests.
      std::vector<std::string> argv = {"env",
                                       "-u",
                                       "DISPLAY",
                                       "-u",
                                       "WAYLAND_DISPLAY",
                                       "-u",
                                       "QT_QPA_PLATFORM",
                                       "-u",
                                       "LC_ALL",
                                       "-u",
                                       "LC_MESSAGES",
                                       "-u",
                                       "LANGUAGE",
                                       "LANG=C.UTF-8"};
      argv.push_back("ASAN_OPTIONS=detect_leaks=0");
      if (!display.empty()) argv.push_back("DISPLAY=" + display);
      argv.insert(argv.end(), {"strace", "-f", "-qq", "-o", log, "-e", "trace=%file,%network,flock",
                               program.string()});
      argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
      const ProgramRun run = RunProgram(argv);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      if (c.usage) {
        EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
        EXPECT_GT(run.out.size(), c.out.size()) << run.out;
        EXPECT_TRUE(run.out.ends_with("\n")) << run.out;
      } else {
        EXPECT_EQ(run.out, c.out);
      }
      EXPECT_EQ(Touches(ReadFile(log), dir, program), std::vector<std::string>{});
    }
  }
  // Output that cannot be written is an error, not a silent success (for
  // zevexport the status of its own table: 2).
  for (const char* program : {"zevrowin", "zevscan", "zevexport", "zevview"}) {
    for (const char* option : {"--version", "--help"}) {
      const ProgramRun full = RunProgram({(dir / program).string(), option}, "/dev/full");
      EXPECT_EQ(full.status, std::string(program) == "zevexport" ? 2 : 1)
          << program << " " << option;
      EXPECT_TRUE(full.err.starts_with(std::string(program) + ": ")) << full.err;
    }
  }
  EXPECT_EQ(ReadFile(dir / "zevro.ini"), settings);
  EXPECT_EQ(FilesIn(dir).size(), 8u);
}

}  // namespace
}  // namespace zevro
