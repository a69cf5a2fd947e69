/*
 * Starts the built zevexport under a chosen locale and turns what it wrote into values that tests
 * can compare. Both runners take their command line from Command; one leaves the run to
 * RunProgram, the other forks on a pseudo-terminal to catch standard error as a terminal receives
 * it. The parsers take the whole captured text and keep nothing between calls.
 */
#include "tests/exporter/zevexport_fixture.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Command(const std::vector<std::string>& args, const std::string& lang) {
  std::vector<std::string> command = {ZEVEXPORT_PATH};
  command.insert(command.end(), args.begin(), args.end());
  return InLocale(lang, std::move(command));
}

// The pointers lead into `storage`, which must outlive the result and stay unchanged. execvp needs
// the null pointer at the end.
std::vector<char*> Argv(std::vector<std::string>& storage) {
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

RunResult RunZevexport(const std::vector<std::string>& args, const std::string& out_path,
                       const std::string& lang) {
  ProgramRun run = RunProgram(Command(args, lang), out_path);
  return RunResult{run.status, std::move(run.out), std::move(run.err)};
}

RunResult RunZevexportOnTerminal(const std::vector<std::string>& args, const std::string& lang) {
  RunResult result;
  const TempDir dir("zevexp-run.");
  const std::string out = (dir / "out").string();
  std::vector<std::string> storage = Command(args, lang);
  // Built before the fork, so the child only has to redirect its output and start the program.
  std::vector<char*> argv = Argv(storage);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // forkpty puts all three standard streams on the terminal, so standard output is taken off it
    // again here.
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit ends the child without running the exit handlers it
    // inherited from the test program.
    _exit(127);
  }
  if (pid < 0) return result;
  char buffer[4096];
  // Read to the end before waiting: a child that fills the terminal's buffer would block and never
  // exit.
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    result.err.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid) result.status = ExitStatus(status);
  // Read after the child has ended, when the file is complete, and before `dir` goes out of scope.
  result.out = ReadFile(out);
  return result;
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text, bool* ok) {
  std::vector<std::vector<std::string>> rows;
  *ok = true;
  size_t i = 0;
  while (i < text.size()) {
    std::vector<std::string> row;
    for (;;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        for (++i;; ++i) {
          if (i >= text.size()) {
            *ok = false;
            return rows;
          }
          if (text[i] == '"') {
            // A doubled quote stands for one, so "b ""c""" is read as b "c". A single one closes
            // the field.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          field += text[i];
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          if (text[i] == '"') *ok = false;
          field += text[i++];
        }
      }
      row.push_back(field);
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      // Anything but CR LF after a field is marked as wrong, yet two characters are skipped all
      // the same, so the loop always moves on.
      if (text.compare(i, 2, "\r\n") != 0) *ok = false;
      i += 2;
      break;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::vector<std::string>> ParseTsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t') {
      row.emplace_back();
    } else if (c == '\n') {
      rows.push_back(row);
      row.assign(1, "");
    } else if (c == '\\' && i + 1 < text.size()) {
      const char e = text[++i];
      // Any other escaped character stands for itself, which also turns a doubled backslash into
      // one.
      row.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      row.back() += c;
    }
  }
  return rows;
}

std::vector<std::string> ShownLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // The added line end flushes a last line that has none.
  for (const char c : text + "\n") {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
    line.clear();
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without LF counts too, and empty lines are kept: "a\n\nb" gives three lines. A
    // CR stays in its line.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<nlohmann::ordered_json> ParseJsonLines(const std::string& text) {
  std::vector<nlohmann::ordered_json> rows;
  for (const std::string& line : Lines(text)) {
    // With exceptions off, a line that is not JSON gives a discarded value, so rows and lines keep
    // the same count.
    rows.push_back(nlohmann::ordered_json::parse(line, nullptr, false));
  }
  return rows;
}

std::string AsField(const nlohmann::ordered_json& value) {
  if (value.is_null()) return "";
  // dump() would put quotes around a string, so its plain value is returned.
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

std::string UtcText(int32_t seconds) {
  const time_t time = seconds;
  struct tm utc;
  gmtime_r(&time, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace zevro::exporter
