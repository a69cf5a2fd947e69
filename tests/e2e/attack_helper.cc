// zevro_attack_helper: runs one step of the front end's file logic on the
// real file system, for the attack tests, which run it as a built program
// in a temporary tree (as another user, under limits, against a racer).
// Arguments are percent-decoded, so that a test can hand over a zero byte
// as %00.
//
//   marker PATH            create the busy marker; 0 created, 1 not
//   probe DIR [TARGET]     the settings dialog's directory probe; 0 passed,
//                          1 failed. With TARGET, a link to TARGET is put
//                          under the probe's name in the window between the
//                          removal of a leftover probe and the creation.
//   probes DIR COUNT       COUNT probes; prints how many passed
//   link-racer PATH TARGET creates PATH as a link to TARGET again and again
//                          until killed
//   save MODULE KEY VALUE  writes one key of the settings file beside MODULE;
//                          0 written, 1 not
//   remove MODULE URL      "&Wis URL" on the clipboard text URL with the
//                          front end's settings beside MODULE; the exit
//                          status is the RemovalResult, or 100 when the text
//                          is refused
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/logic/front_end_settings.h"
#include "frontend/logic/removal.h"
#include "platform/profile.h"
#include "shared/busy_marker.h"
#include "shared/program_files.h"
#include "shared/settings.h"
#include "tests/support/fault_env.h"

namespace zevro {
namespace {

std::string Decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The real file system, with a link put under the probe's name right after
// the leftover probe has been removed: the race another user can win.
class RacingEnv final : public FaultEnv {
 public:
  explicit RacingEnv(std::string target) : FaultEnv(PosixEnv()), target_(std::move(target)) {}
  bool Delete(const std::string& path) override {
    const bool deleted = FaultEnv::Delete(path);
    if (symlink(target_.c_str(), path.c_str()) != 0) std::perror("symlink");
    return deleted;
  }

 private:
  std::string target_;
};

int Main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string command = argv[1];
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) args.push_back(Decoded(argv[i]));
  Env& env = PosixEnv();
  if (command == "marker") return CreateBusyMarker(env, args[0]) ? 0 : 1;
  if (command == "probe" && args.size() == 1) return ProbeDirectory(env, args[0]) ? 0 : 1;
  if (command == "probe" && args.size() == 2) {
    RacingEnv racing(args[1]);
    return ProbeDirectory(racing, args[0]) ? 0 : 1;
  }
  if (command == "probes" && args.size() == 2) {
    int passed = 0;
    for (int i = std::stoi(args[1]); i > 0; --i) passed += ProbeDirectory(env, args[0]) ? 1 : 0;
    std::printf("%d\n", passed);
    return 0;
  }
  if (command == "link-racer" && args.size() == 2) {
    for (;;) {
      if (symlink(args[1].c_str(), args[0].c_str()) != 0) sched_yield();
    }
  }
  if (command == "save" && args.size() == 3) {
    return WritePrivateProfileString(env, kSettingsSection, args[1], args[2],
                                     SettingsFilePath(args[0]).value_or(""))
               ? 0
               : 1;
  }
  if (command == "remove" && args.size() == 2) {
    const FrontEndSettings settings = LoadFrontEndSettings(env, args[0]);
    const std::optional<ShortString> url = CheckClipboardText(args[1]);
    if (!url) return 100;
    CacheIndexSearch search;
    return static_cast<int>(RemoveCachedFile(env, settings.cache_directory, *url,
                                             ProgramFilePathFor(args[0], kIndexFileName).file,
                                             search));
  }
  return 64;
}

}  // namespace
}  // namespace zevro

int main(int argc, char** argv) { return zevro::Main(argc, argv); }
