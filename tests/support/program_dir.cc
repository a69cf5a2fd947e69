/*
 * Lays out a scratch root with a copied program and a cache directory side by side, fills the
 * cache with a made-up index and pages, and runs commands from that root. Run only builds a
 * command line for RunShell, which sends standard error to a file in the root and replaces the
 * text kept from the run before.
 */
#include "tests/support/program_dir.h"

#include <stdlib.h>
#include <sys/wait.h>

namespace zevro {

namespace fs = std::filesystem;

TempProgramDir::TempProgramDir(const std::string& program) {
  fs::permissions(root_.path(), fs::perms::all);  // other users may use it too
  program_dir_ = root_ / "prog";
  fs::create_directories(program_dir_);
  fs::create_directories(root_ / "cache");
  name_ = fs::path(program).filename();
  fs::copy_file(program, program_dir_ / name_);
}

fs::path TempProgramDir::program() const { return program_dir_ / name_; }

void TempProgramDir::WriteCache(int records, int missing) const {
  // Adding the character '\0' appends a zero byte; the literal "\0" would append nothing.
  auto z = [](const std::string& s) { return s + '\0'; };
  std::string index(9, '\x01');
  for (int i = 0; i < records; ++i) {
    std::string name = "M0" + std::to_string(1000 + i) + ".HTM";
    index += z(name) + std::string{10, 0, 0, 0} + z("text/html") +
             z("http://example.org/page" + std::to_string(i)) + std::string(37, '\x02');
    if (i != missing) {
      WriteFile(cache_dir() / name,
                "<title>Pagina " + std::to_string(i) + "</title>" + std::string(100, ' '));
    }
  }
  WriteFile(cache_dir() / "fat.db", index + std::string(200, '\x01'));
}

int TempProgramDir::Run(const std::string& args, const std::string& prefix) {
  // The prefix lands right after env's options in RunShell, so it may be an assignment such as
  // A=1.
  return RunShell(prefix + " '" + program().string() + "' " + args);
}

int TempProgramDir::RunShell(const std::string& command) {
  const fs::path err = root_ / "stderr";
  std::string cmd = "cd '" + root_.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + command +
                    " 2>'" + err.string() + "'";
  int status = std::system(cmd.c_str());
  stderr_ = ReadFile(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zevro
