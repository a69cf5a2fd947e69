/*
 * Spawns a program without a shell and collects what it leaves. Output goes to files, not pipes,
 * so the child cannot block on a full pipe while the parent waits for it to end. The status stays
 * -1 unless the child was started, reaped and exited normally.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace zevro {

ProgramRun RunProgram(std::vector<std::string> argv, const std::string& out_path) {
  ProgramRun run;
  if (argv.empty()) return run;
  const TempDir dir("zevro-run.");
  if (dir.path().empty()) return run;
  const std::string out = out_path.empty() ? (dir / "out").string() : out_path;
  const std::string err = (dir / "err").string();
  std::vector<char*> words;
  // The pointers refer to the strings' own buffers, so argv must not change before the spawn.
  for (std::string& word : argv) words.push_back(word.data());
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  if (posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (out_path.empty()) run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

}  // namespace zevro
