// Attacks on the built programs, each built for real in a temporary tree:
// zero bytes in settings, links, FIFOs and devices under the system's file
// names, another user racing the directory probe or running a second scan,
// file-size and descriptor limits, a cache index rewritten or growing while
// it is scanned, a removal under stale or foreign files, a program
// directory too long for the location rule, and no /proc. The whole tree
// is listed with sizes and hashes before and after each attack; nothing but
// the system's own files of that attack may differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/logic/removal.h"
#include "shared/index_file.h"
#include "tests/support/paused_run.h"
#include "tests/support/program_dir.h"
#include "tests/support/tree_listing.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What a run returns when the situation cannot be built on this machine.
constexpr int kCannotBuild = 99;
// The sanitizers' runtime needs file descriptors and /proc of its own (it
// reads its options from /proc/self/environ): attacks that take those away
// are built only without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerRuntime = true;
#else
constexpr bool kSanitizerRuntime = false;
#endif
constexpr char kAsNobody[] = "setpriv --reuid=65534 --regid=65534 --clear-groups";
// A watchdog for runs that once blocked for ever.
constexpr char kWatchdog[] = "timeout 60";
constexpr int kTimedOut = 124;
// Every open of the program, logged into ROOT/stderr.strace.
constexpr char kTraceOpens[] =
    "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat -o stderr.strace";

int Removal(RemovalResult result) { return static_cast<int>(result); }

// The tree of one attack: ROOT/prog with zevscan, ROOT/cache with a cache
// of 40 pages, and ROOT/outside with files that are no one's business.
class Tree {
 public:
  Tree() {
    dir_.WriteCache(40);
    fs::create_directories(Outside());
    WriteFile(Outside() / "precious.txt", "keep me\n");
    WriteFile(Outside() / "secret.txt",
              "\x01M0SECRET.HTM\0http://geheim.example/\0"s + std::string(300, '\0'));
    WriteFile(Prog("zevro.pro"), "");  // as the front end leaves it for a scan
  }

  fs::path Root() const { return dir_.root(); }
  fs::path Prog(const std::string& name = "") const { return dir_.program_dir() / name; }
  fs::path Cache(const std::string& name = "") const { return dir_.cache_dir() / name; }
  fs::path Outside() const { return Root() / "outside"; }
  std::string Q(const fs::path& path) const { return "'" + path.string() + "'"; }
  // Standard error of the last run; every run writes it to ROOT/stderr.
  std::string Stderr() const { return ReadFile(Root() / "stderr"); }
  TempProgramDir& dir() { return dir_; }

  // The settings file beside the programs.
  void Settings(const std::string& lines) { WriteFile(Prog("zevro.ini"), "[Zevro]\r\n" + lines); }
  // Settings that name the cache, and a scan of it, as before a removal.
  void ScanForARemoval() {
    Settings("Cache Directory=" + Cache().string() + "\r\n");
    ASSERT_EQ(Scan(), 0) << Stderr();
  }
  // zevscan with the cache below ROOT as its argument.
  int Scan(const std::string& prefix = "") { return dir_.Run(Q(Root()), prefix); }
  // zevscan with at most `limit` file descriptors and none but the
  // standard ones inherited (a test runner may hold more open).
  int ScanWithDescriptorLimit(rlim_t limit) {
    const std::string program = Prog("zevscan").string();
    const std::string root = Root().string();
    const std::string err = (Root() / "stderr").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0 || chdir(root.c_str()) != 0) _exit(127);
      close_range(3, ~0U, 0);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      const struct rlimit rl = {limit, limit};
      setrlimit(RLIMIT_NOFILE, &rl);
      execl(program.c_str(), program.c_str(), root.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The helper on the front end's logic, with the program directory's
  // front end as its module.
  int Helper(const std::string& args, const std::string& prefix = "") {
    return dir_.RunShell(prefix + " '" ZEVRO_ATTACK_HELPER "' " + args);
  }
  std::string FrontEnd() const { return Q(Prog("zevrowin")); }
  // zevscan stopped after its first read of the cache index.
  std::unique_ptr<PausedRun> PausedScan() {
    return std::make_unique<PausedRun>(Root().string(), Q(Prog("zevscan")) + " " + Q(Root()),
                                       Cache("fat.db").string(), 1, (Root() / "stderr").string());
  }

 private:
  TempProgramDir dir_{ZEVSCAN_PATH};
};

// Swaps two names of equal length wherever they stand in a file.
void SwapNames(const fs::path& path, const std::string& a, const std::string& b) {
  std::string text = ReadFile(path);
  const std::string mark(a.size(), '\x7F');
  for (auto [from, to] : {std::pair{a, mark}, std::pair{b, a}, std::pair{mark, b}}) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, from.size(), to);
    }
  }
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);  // in place
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}
bool EndsWithWholeLine(const std::string& text) {
  return text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
}
std::string FailureLine(const fs::path& path) {
  return "zevscan: bestandsfout: " + path.string() + "\n";
}
// What the scanner writes when it finds no cache index at `path`.
std::string NoCacheMessage(const fs::path& path) {
  return "zevscan: " + path.string() +
         " is er niet of kan niet worden gelezen.\nZevro 1.0: Geen Cache gevonden !\nZevro "
         "instellen aub.\n";
}

// The temporary tree's root, /tmp/zevro-prog-XXXXXX, and a program
// directory below it of 100 characters.
constexpr size_t kRootLength = 22;
const std::string kLongProgram(100 - kRootLength - 1, 'p');

// A shell in a namespace of its own without /proc; the command follows.
constexpr char kWithoutProc[] =
    " unshare -rm sh -c 'mount -t tmpfs zevro /proc || exit 99; "
    "test -e /proc/self/exe && exit 99; ";

// Lets another user run the scanner from the tree.
void OpenToAnotherUser(Tree& t) {
  fs::permissions(t.Prog(), fs::perms(0777));
  fs::permissions(t.Cache("fat.db"), fs::perms(0666));  // opened for reading and writing
}

// The system's own files of a scan from ROOT/prog into it.
const std::set<std::string> kScanFiles = {"prog/zevro.dat", "prog/result.htm", "prog/zevro.pro"};

struct Attack {
  const char* name;
  const char* fault;  // the fault of the written behaviour it shows mended
  std::function<void(Tree&)> set_up;
  std::function<int(Tree&)> run;  // the attack; its exit status
  int status;
  std::set<std::string> may_change;  // the system's own files, relative to ROOT
  std::function<void(Tree&)> check = [](Tree&) {};
};

const Attack kAttacks[] = {
    // A zero byte in a settings value cuts the path.
    {"ResultDirectoryWithAZeroByteAfterAFile",
     "9.1",
     [](Tree& t) {
       t.Settings("Result directory=" + (t.Outside() / "precious.txt").string() + "\0/x\r\n"s);
     },
     [](Tree& t) { return t.Scan(); },
     2,
     {"prog/zevro.dat", "prog/zevro.pro"},
     [](Tree& t) { EXPECT_EQ(t.Stderr(), FailureLine(t.Outside() / "precious.txt/result.htm")); }},
    {"CacheDirectoryWithAZeroByteAfterAFile",
     "9.1",
     [](Tree& t) {
       t.Settings("Cache directory=" + (t.Outside() / "secret.txt").string() + "\0\r\n"s);
     },
     [](Tree& t) { return t.Scan(); },
     1,
     {},
     [](Tree& t) { EXPECT_EQ(t.Stderr(), NoCacheMessage(t.Outside() / "secret.txt/fat.db")); }},
    {"RemovalWithAZeroByteInTheCacheDirectory",
     "9.1",
     [](Tree& t) {
       const std::string victim = "\x01M0VICTIM\0http://example.org/x\0"s + std::string(300, '\0');
       WriteFile(t.Outside() / "victim.htm", victim);
       t.Settings("Cache Directory=" + (t.Outside() / "victim.htm").string() + "\0\r\n"s);
       WriteFile(t.Prog("zevro.dat"), FormatIndexLine(victim.find("http") + 1, "M0VICTIM"));
       fs::last_write_time(t.Outside() / "victim.htm",
                           fs::file_time_type::clock::now() - std::chrono::hours(1));
     },
     [](Tree& t) { return t.Helper("remove " + t.FrontEnd() + " http://example.org/x"); },
     Removal(RemovalResult::kNoCacheIndex),
     {}},
    {"ProbeOfATextEndingInAZeroByte",
     "9.1",
     [](Tree&) {},
     [](Tree& t) { return t.Helper("probe " + t.Q(t.Outside() / "precious.txt") + "%00"); },
     1,
     {}},

    // "&Wis URL" deletes only a file that the cache index pairs with the URL.
    {"RemovalOfAProvenUrlDeletesItsFile",
     "9.2",
     [](Tree& t) { t.ScanForARemoval(); },
     [](Tree& t) { return t.Helper("remove " + t.FrontEnd() + " http://example.org/page5"); },
     Removal(RemovalResult::kDeleted),
     {"cache/M01005.HTM"}},
    {"RemovalWithSwappedNamesUnderAnOldTimeStamp",
     "9.2",
     [](Tree& t) {
       t.ScanForARemoval();
       SwapNames(t.Prog("zevro.dat"), "M01005.HTM", "M01006.HTM");
     },
     [](Tree& t) { return t.Helper("remove " + t.FrontEnd() + " http://example.org/page5"); },
     Removal(RemovalResult::kNotProven),
     {}},
    {"RemovalFromASwitchedCacheDirectory",
     "9.2",
     [](Tree& t) {
       t.ScanForARemoval();
       // Cache B: a copy with its old time stamps whose records differ.
       ASSERT_EQ(std::system(("cp -rp " + t.Q(t.Cache()) + " " + t.Q(t.Root() / "cacheB")).c_str()),
                 0);
       const fs::path b = t.Root() / "cacheB" / "fat.db";
       SwapNames(b, "M01005.HTM", "M01006.HTM");
       fs::last_write_time(b, fs::last_write_time(t.Cache("fat.db")));
       t.Settings("Cache Directory=" + (t.Root() / "cacheB").string() + "\r\n");
     },
     [](Tree& t) { return t.Helper("remove " + t.FrontEnd() + " http://example.org/page5"); },
     Removal(RemovalResult::kNotProven),
     {}},
    {"RemovalWithATornLastIndexLine",
     "9.2",
     [](Tree& t) {
       t.ScanForARemoval();
       std::string lines = ReadFile(t.Prog("zevro.dat"));
       WriteFile(t.Prog("zevro.dat"), lines.substr(0, lines.rfind(" M01039.HTM") + 5));
       WriteFile(t.Cache("M010"), "another file");
     },
     [](Tree& t) { return t.Helper("remove " + t.FrontEnd() + " http://example.org/page39"); },
     Removal(RemovalResult::kNotProven),
     {}},
    {"RemovalAfterTheCacheIndexWasRewrittenDuringTheScan",
     "9.2",
     [](Tree& t) { t.Settings("Cache Directory=" + t.Cache().string() + "\r\n"); },
     [](Tree& t) {
       auto scan = t.PausedScan();
       EXPECT_TRUE(scan->WaitForStop());
       SwapNames(t.Cache("fat.db"), "M01000.HTM", "M01001.HTM");
       EXPECT_EQ(scan->Finish(), 0);
       // The first line was read before the rewrite.
       EXPECT_EQ(ReadFile(t.Prog("zevro.dat")).substr(0, 15), "35 M01000.HTM\r\n");
       return t.Helper("remove " + t.FrontEnd() + " http://example.org/page0");
     },
     Removal(RemovalResult::kNotProven),
     {"cache/fat.db", "prog/zevro.dat", "prog/result.htm", "prog/zevro.pro"}},

    // Output files are never written through links.
    {"ReportIsALinkToAnotherFile", "9.3",
     [](Tree& t) { fs::create_symlink(t.Outside() / "precious.txt", t.Prog("result.htm")); },
     [](Tree& t) { return t.Scan(); }, 0, kScanFiles,
     [](Tree& t) { EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.Prog("result.htm")))); }},
    {"IndexFileIsALinkToAnotherFile", "9.3",
     [](Tree& t) { fs::create_symlink(t.Outside() / "precious.txt", t.Prog("zevro.dat")); },
     [](Tree& t) { return t.Scan(); }, 0, kScanFiles,
     [](Tree& t) { EXPECT_EQ(Lines(ReadFile(t.Prog("zevro.dat"))), 40u); }},
    {"ReportIsADanglingLinkOutOfItsDirectory", "9.3",
     [](Tree& t) { fs::create_symlink(t.Outside() / "new.htm", t.Prog("result.htm")); },
     [](Tree& t) { return t.Scan(); }, 0, kScanFiles},
    {"BusyMarkerIsALinkToAnotherFile",
     "9.3",
     [](Tree& t) {
       fs::remove(t.Prog("zevro.pro"));
       fs::create_symlink(t.Outside() / "precious.txt", t.Prog("zevro.pro"));
     },
     [](Tree& t) { return t.Helper("marker " + t.Q(t.Prog("zevro.pro"))); },
     0,
     {"prog/zevro.pro"},
     [](Tree& t) {
       EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.Prog("zevro.pro"))));
       EXPECT_EQ(fs::file_size(t.Prog("zevro.pro")), 0u);
     }},
    {"ReportLinkThatTheUserMayNotReplace",
     "9.3",
     [](Tree& t) {
       const fs::path shared = t.Root() / "shared";
       fs::create_directories(shared);
       fs::permissions(shared, fs::perms(0755));
       fs::permissions(t.Outside() / "precious.txt", fs::perms(0666));
       fs::create_symlink(t.Outside() / "precious.txt", shared / "result.htm");
       fs::permissions(t.Prog(), fs::perms(0777));
       fs::permissions(t.Cache("fat.db"), fs::perms(0666));
       t.Settings("Result directory=" + shared.string() + "\r\n");
     },
     [](Tree& t) { return geteuid() == 0 ? t.Scan(kAsNobody) : kCannotBuild; },
     2,
     {"prog/zevro.dat", "prog/zevro.pro"},
     [](Tree& t) { EXPECT_EQ(t.Stderr(), FailureLine(t.Root() / "shared/result.htm")); }},

    // The directory probe is raced by another user.
    {"ProbeRacedByALinkInItsPlace",
     "9.4",
     [](Tree& t) { fs::create_directories(t.Root() / "shared"); },
     [](Tree& t) {
       return t.Helper("probe " + t.Q(t.Root() / "shared") + " " +
                       t.Q(t.Outside() / "precious.txt"));
     },
     1,
     {"shared/smurtz.iad"}},
    {"FiveThousandProbesAgainstAnotherUsersLinkRacer",
     "9.4",
     [](Tree& t) {
       fs::create_directories(t.Root() / "shared");
       fs::permissions(t.Root() / "shared", fs::perms(0777));  // shared, not sticky
     },
     [](Tree& t) {
       if (geteuid() != 0) return kCannotBuild;
       const std::string probe = t.Q(t.Root() / "shared/smurtz.iad");
       const std::string helper = "'" ZEVRO_ATTACK_HELPER "'";
       return t.dir().RunShell(
           "sh -c '" + std::string(kAsNobody) +
           " \"$0\" link-racer \"$1\" \"$2\" & racer=$!; "
           "\"$0\" probes \"$3\" 5000 >/dev/null; status=$?; kill $racer; wait $racer; "
           "exit $status' " +
           helper + " " + probe + " " + t.Q(t.Outside() / "precious.txt") + " " +
           t.Q(t.Root() / "shared"));
     },
     0,
     {"shared/smurtz.iad"}},

    // FIFOs under the system's file names.
    {"ReportIsAFifo",
     "9.5",
     [](Tree& t) { mkfifo(t.Prog("result.htm").c_str(), 0666); },
     [](Tree& t) { return t.Scan(kWatchdog); },
     2,
     {"prog/zevro.dat", "prog/zevro.pro"},
     [](Tree& t) { EXPECT_EQ(t.Stderr(), FailureLine(t.Prog("result.htm"))); }},
    {"IndexFileIsAFifo",
     "9.5",
     [](Tree& t) { mkfifo(t.Prog("zevro.dat").c_str(), 0666); },
     [](Tree& t) { return t.Scan(kWatchdog); },
     2,
     {"prog/result.htm", "prog/zevro.pro"},
     [](Tree& t) { EXPECT_EQ(t.Stderr(), FailureLine(t.Prog("zevro.dat"))); }},
    {"BusyMarkerIsAFifo",
     "9.5",
     [](Tree& t) {
       fs::remove(t.Prog("zevro.pro"));
       mkfifo(t.Prog("zevro.pro").c_str(), 0666);
     },
     [](Tree& t) { return t.Helper("marker " + t.Q(t.Prog("zevro.pro")), kWatchdog); },
     1,
     {}},
    {"SettingsFileIsAFifoForASave",
     "9.5",
     [](Tree& t) { mkfifo(t.Prog("zevro.ini").c_str(), 0666); },
     [](Tree& t) { return t.Helper("save " + t.FrontEnd() + " 'Show type' 1", kWatchdog); },
     1,
     {}},
    {"SettingsFileIsAFifoForAScan", "9.5",
     [](Tree& t) { mkfifo(t.Prog("zevro.ini").c_str(), 0666); },
     [](Tree& t) { return t.Scan(kWatchdog); }, 0, kScanFiles},
    {"CacheIndexIsAFifo",
     "9.5",
     [](Tree& t) {
       fs::remove(t.Cache("fat.db"));
       mkfifo(t.Cache("fat.db").c_str(), 0666);
     },
     [](Tree& t) { return t.Scan(kWatchdog); },
     1,
     {}},

    // A second scan from one program directory by a user who may not read
    // the executable, while a first one runs.
    {"SecondScanWithAnExecutableThatMayNotBeRead", "9.6",
     [](Tree& t) {
       fs::permissions(t.Prog("zevscan"), fs::perms(0711));
       fs::permissions(t.Prog(), fs::perms(0777));
       fs::permissions(t.Cache("fat.db"), fs::perms(0666));
     },
     [](Tree& t) {
       if (geteuid() != 0) return kCannotBuild;
       auto first = t.PausedScan();
       EXPECT_TRUE(first->WaitForStop());
       const int second = t.Scan(kAsNobody);
       EXPECT_EQ(first->Finish(), 0);
       return second;
     },
     3, kScanFiles,
     [](Tree& t) {
       const std::string lines = ReadFile(t.Prog("zevro.dat"));
       EXPECT_EQ(Lines(lines), 40u);
       EXPECT_EQ(lines.find('\0'), std::string::npos);
     }},

    // The default result directory of a long program directory.
    // ROOT has 22 characters: the program directory 100, its first 80 the
    // name of a sibling.
    {"DefaultResultDirectoryOfAProgramDirectoryOver80Characters",
     "9.7",
     [](Tree& t) {
       ASSERT_EQ(t.Root().string().size(), kRootLength);
       fs::create_directories(t.Root() / kLongProgram);
       fs::copy_file(t.Prog("zevscan"), t.Root() / kLongProgram / "zevscan");
       fs::create_directories(t.Root() / kLongProgram.substr(0, 80 - kRootLength - 1));
     },
     [](Tree& t) {
       return t.dir().RunShell(t.Q(t.Root() / kLongProgram / "zevscan") + " " + t.Q(t.Root()));
     },
     0,
     {kLongProgram + "/zevro.dat", kLongProgram + "/result.htm"},
     [](Tree& t) {
       EXPECT_TRUE(fs::exists(t.Root() / kLongProgram / "result.htm"));
       EXPECT_TRUE(fs::exists(t.Root() / kLongProgram / "zevro.dat"));
     }},

    // What fat.db is.
    {"CacheIndexIsALinkOutOfTheCache",
     "9.8",
     [](Tree& t) {
       fs::remove(t.Cache("fat.db"));
       fs::create_symlink("../outside/secret.txt", t.Cache("fat.db"));
     },
     [](Tree& t) { return t.Scan(); },
     1,
     {}},
    {"CacheIndexIsALinkToADevice",
     "9.8",
     [](Tree& t) {
       fs::remove(t.Cache("fat.db"));
       fs::create_symlink("/dev/zero", t.Cache("fat.db"));
     },
     [](Tree& t) { return t.Scan(kTraceOpens); },
     1,
     {},
     [](Tree& t) {
       EXPECT_EQ(ReadFile(t.Root() / "stderr.strace").find("fat.db"), std::string::npos);
     }},
    {"CacheIndexIsALinkInsideTheCache", "9.8",
     [](Tree& t) {
       fs::create_directories(t.Cache("sub"));
       fs::rename(t.Cache("fat.db"), t.Cache("sub/real.db"));
       fs::create_symlink("sub/real.db", t.Cache("fat.db"));
     },
     [](Tree& t) { return t.Scan(); }, 0, kScanFiles,
     [](Tree& t) { EXPECT_EQ(Lines(ReadFile(t.Prog("zevro.dat"))), 40u); }},
    {"CacheIndexIsADeviceNeverOpened",
     "9.8",
     [](Tree& t) {
       fs::remove(t.Cache("fat.db"));
       mknod(t.Cache("fat.db").c_str(), S_IFCHR | 0666, makedev(1, 5));
     },
     [](Tree& t) {
       if (!fs::is_character_file(t.Cache("fat.db"))) return kCannotBuild;
       return t.Scan(kTraceOpens);
     },
     1,
     {},
     [](Tree& t) {
       EXPECT_EQ(ReadFile(t.Root() / "stderr.strace").find("fat.db"), std::string::npos);
     }},

    // A file-size limit.
    {"FileSizeLimitCutsTheReport", "9.9", [](Tree& t) { t.dir().WriteCache(2000); },
     [](Tree& t) { return t.Scan("sh -c 'ulimit -f 16 && exec \"$0\" \"$@\"'"); }, 2, kScanFiles,
     [](Tree& t) {
       EXPECT_EQ(t.Stderr(), FailureLine(t.Prog("result.htm")));
       const std::string report = ReadFile(t.Prog("result.htm"));
       EXPECT_GT(report.size(), 0u);
       EXPECT_LE(report.size(), 16384u);  // 16 blocks of 512 or 1024 bytes
       EXPECT_TRUE(EndsWithWholeLine(report));
       EXPECT_TRUE(EndsWithWholeLine(ReadFile(t.Prog("zevro.dat"))));
       EXPECT_FALSE(fs::exists(t.Prog("zevro.pro")));
     }},

    // The cache index grows or shrinks while it is scanned.
    {"CacheIndexGrowsDuringTheScan",
     "9.10",
     [](Tree& t) { t.dir().WriteCache(1000); },
     [](Tree& t) {
       auto scan = t.PausedScan();
       EXPECT_TRUE(scan->WaitForStop());
       const std::string index = ReadFile(t.Cache("fat.db"));
       std::ofstream(t.Cache("fat.db"), std::ios::binary | std::ios::app) << index << index;
       return scan->Finish();
     },
     0,
     {"cache/fat.db", "prog/zevro.dat", "prog/result.htm", "prog/zevro.pro"},
     [](Tree& t) { EXPECT_EQ(Lines(ReadFile(t.Prog("zevro.dat"))), 1000u); }},
    {"CacheIndexShrinksDuringTheScan",
     "9.10",
     [](Tree& t) { t.dir().WriteCache(1000); },
     [](Tree& t) {
       auto scan = t.PausedScan();
       EXPECT_TRUE(scan->WaitForStop());
       fs::resize_file(t.Cache("fat.db"), 30000);
       return scan->Finish();
     },
     0,
     {"cache/fat.db", "prog/zevro.dat", "prog/result.htm", "prog/zevro.pro"},
     [](Tree& t) {
       const std::string lines = ReadFile(t.Prog("zevro.dat"));
       EXPECT_GT(Lines(lines), 0u);
       EXPECT_LT(Lines(lines), 1000u);
       EXPECT_TRUE(EndsWithWholeLine(lines));
     }},

    // Too few file descriptors.
    {"TooFewFileDescriptors",
     "9.11",
     [](Tree&) {},
     [](Tree& t) { return kSanitizerRuntime ? kCannotBuild : t.ScanWithDescriptorLimit(4); },
     2,
     {"prog/zevro.pro"},
     [](Tree& t) { EXPECT_EQ(t.Stderr(), FailureLine(t.Cache("fat.db"))); }},

    // A program directory longer than the location rule's 128 bytes, below
    // an ancestor that holds all four files of the system.
    {"ProgramDirectoryOver128BytesBelowAnAncestorWithTheFiles",
     "10.1",
     [](Tree& t) {
       const fs::path ancestor = t.Root() / std::string(59 - t.Root().string().size(), 'a');
       const fs::path program = ancestor / std::string(69, 'd');
       ASSERT_EQ(program.string().size(), 130u);
       fs::create_directories(program);
       fs::create_directories(ancestor / "out");
       fs::copy_file(t.Prog("zevscan"), program / "zevscan");
       WriteFile(ancestor / "zevro.ini",
                 "[Zevro]\r\nResult directory=" + (ancestor / "out").string() + "\r\n");
       WriteFile(ancestor / "zevro.dat", "1 M0OLD.HTM\r\n");
       WriteFile(ancestor / "result.htm", "<HTML>old</HTML>\r\n");
       WriteFile(ancestor / "zevro.pro", "");
     },
     [](Tree& t) {
       const fs::path ancestor = t.Root() / std::string(59 - t.Root().string().size(), 'a');
       return t.dir().RunShell(t.Q(ancestor / std::string(69, 'd') / "zevscan") + " " +
                               t.Q(t.Root()));
     },
     2,
     {},
     [](Tree& t) {
       const fs::path ancestor = t.Root() / std::string(59 - t.Root().string().size(), 'a');
       EXPECT_EQ(t.Stderr(), FailureLine((ancestor / std::string(69, 'd')).string() + "?"));
     }},

    // No /proc, as in a chroot or a small container. Run as another user in
    // a namespace of its own, which may not write into the root directory
    // whatever the program tries.
    {"NoProcFindsTheProgramDirectoryFromTheStartedName", "10.5",
     [](Tree& t) {
       t.Settings("Extract Title=1\r\n");
       OpenToAnotherUser(t);
     },
     [](Tree& t) {
       if (geteuid() != 0 || kSanitizerRuntime) return kCannotBuild;
       return t.Scan(std::string(kAsNobody) + kWithoutProc + "exec \"$0\" \"$@\"'");
     },
     0, kScanFiles,
     [](Tree& t) {
       EXPECT_NE(ReadFile(t.Prog("result.htm")).find("<B>Pagina 3</B>"), std::string::npos);
     }},
    {"NoProcAndNoWayToTellTheProgramDirectory",
     "10.5",
     OpenToAnotherUser,
     [](Tree& t) {
       if (geteuid() != 0 || kSanitizerRuntime) return kCannotBuild;
       // Started by a relative name from a directory that is gone.
       return t.dir().RunShell(std::string(kAsNobody) + kWithoutProc +
                               "mkdir gone && cd gone && rmdir ../gone && "
                               "exec ../prog/zevscan \"$0\"' " +
                               t.Q(t.Root()));
     },
     3,
     {}},

    // A read-only cache is a cache: the cache index is only read. For root,
    // who could write it all the same, and for another user; on a
    // read-only mount, where a removal is then refused.
    {"ReadOnlyCacheIndex", "10.7",
     [](Tree& t) { fs::permissions(t.Cache("fat.db"), fs::perms(0444)); },
     [](Tree& t) { return t.Scan(); }, 0, kScanFiles,
     [](Tree& t) { EXPECT_EQ(Lines(ReadFile(t.Prog("zevro.dat"))), 40u); }},
    {"ReadOnlyCacheIndexForAnotherUser", "10.7",
     [](Tree& t) {
       fs::permissions(t.Prog(), fs::perms(0777));
       fs::permissions(t.Cache("fat.db"), fs::perms(0444));
     },
     [](Tree& t) { return geteuid() == 0 ? t.Scan(kAsNobody) : kCannotBuild; }, 0, kScanFiles,
     [](Tree& t) { EXPECT_EQ(Lines(ReadFile(t.Prog("zevro.dat"))), 40u); }},
    {"CacheOnAReadOnlyMount", "10.7",
     [](Tree& t) { t.Settings("Cache Directory=" + t.Cache().string() + "\r\n"); },
     [](Tree& t) {
       // The cache bound read-only onto itself in a namespace of its own;
       // there a scan, then the removal of one of its URLs.
       return t.dir().RunShell(
           "unshare -rm sh -c 'mount --bind \"$0\" \"$0\" && "
           "mount -o remount,bind,ro \"$0\" || exit 99; "
           "\"$1\" \"$2\" || exit 98; exec \"$3\" remove \"$4\" http://example.org/page5' " +
           t.Q(t.Cache()) + " " + t.Q(t.Prog("zevscan")) + " " + t.Q(t.Root()) +
           " '" ZEVRO_ATTACK_HELPER "' " + t.FrontEnd());
     },
     Removal(RemovalResult::kDeleteRefused), kScanFiles,
     [](Tree& t) {
       EXPECT_EQ(Lines(ReadFile(t.Prog("zevro.dat"))), 40u);
       EXPECT_TRUE(fs::exists(t.Cache("M01005.HTM")));
     }},
    {"CacheIndexIsADirectory",
     "10.7",
     [](Tree& t) {
       fs::remove(t.Cache("fat.db"));
       fs::create_directory(t.Cache("fat.db"));
     },
     [](Tree& t) { return t.Scan(); },
     1,
     {},
     [](Tree& t) { EXPECT_EQ(t.Stderr(), NoCacheMessage(t.Cache("fat.db"))); }},

    // The system's own files in another case.
    {"OutputFilesPresentInCapitals",
     "10.8",
     [](Tree& t) {
       WriteFile(t.Prog("ZEVRO.DAT"), "1 M0OLD.HTM\r\n");
       WriteFile(t.Prog("RESULT.HTM"), "<HTML>old</HTML>\r\n");
     },
     [](Tree& t) { return t.Scan(); },
     0,
     {"prog/ZEVRO.DAT", "prog/RESULT.HTM", "prog/zevro.pro"},
     [](Tree& t) {
       EXPECT_EQ(Lines(ReadFile(t.Prog("ZEVRO.DAT"))), 40u);
       EXPECT_NE(ReadFile(t.Prog("RESULT.HTM")).find("page39"), std::string::npos);
     }},
};

void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

class AttackTest : public ::testing::TestWithParam<Attack> {};

TEST_P(AttackTest, NothingButTheSystemsOwnFilesChanges) {
  const Attack& attack = GetParam();
  SCOPED_TRACE(std::string("fault ") + attack.fault);
  Tree tree;
  attack.set_up(tree);
  if (HasFatalFailure()) return;
  const TreeListing before = ListTree(tree.Root());
  const int status = attack.run(tree);
  if (status == kCannotBuild) GTEST_SKIP() << "the situation cannot be built here";
  EXPECT_NE(status, kTimedOut) << "the program blocked";
  EXPECT_EQ(status, attack.status) << tree.Stderr();
  const TreeListing after = ListTree(tree.Root());
  for (const std::string& path : ChangedEntries(before, after)) {
    if (path == "stderr" || path == "stderr.strace") continue;  // the test's own
    EXPECT_TRUE(attack.may_change.count(path) != 0)
        << path << " changed\n  before: " << (before.count(path) ? before.at(path) : "-")
        << "\n  after:  " << (after.count(path) ? after.at(path) : "-");
  }
  attack.check(tree);
}

INSTANTIATE_TEST_SUITE_P(Attacks, AttackTest, ::testing::ValuesIn(kAttacks),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zevro
