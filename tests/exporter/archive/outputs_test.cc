// The outputs a user names to zevexport warc and mirror, each situation
// built for real in a temporary tree (files, links, FIFOs, pipes, a
// terminal, another user's link in a shared folder, runs ended by a signal,
// temporary files of dead and live runs) and run on the built program. The
// whole tree is listed with kinds, modes, sizes and hashes before and after
// each case; nothing but the entries the case may change may differ.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exporter/mirror/mirror_contents.h"
#include "tests/exporter/archive/archive_fixture.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/gzip_members.h"
#include "tests/support/paused_run.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_locales.h"
#include "tests/support/tree_listing.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {
namespace {

namespace fs = std::filesystem;
using exporter::RunResult;

constexpr char kAsNobody[] = "setpriv --reuid=65534 --regid=65534 --clear-groups";
constexpr int kCannotBuild = 99;  // the situation cannot be made on this machine
constexpr char kDate[] = "1998-01-01T00:00:00Z";

std::string Q(const std::string& text) { return "'" + text + "'"; }

// The number of records of a WARC file whose every gzip member is whole
// and a record; 0 otherwise.
size_t WarcRecords(const std::string& bytes) {
  bool whole = false;
  const std::vector<GzipMember> members = ReadGzipMembers(bytes, &whole);
  if (!whole || members.empty() ||
      !members[0].bytes.starts_with("WARC/1.1\r\nWARC-Type: warcinfo\r\n")) {
    return 0;
  }
  for (const GzipMember& member : members) {
    if (!member.bytes.starts_with("WARC/1.1\r\n") || !member.bytes.ends_with("\r\n\r\n")) return 0;
  }
  return members.size();
}

// A process id that is certainly not alive: a child's, once it has ended.
pid_t DeadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The tree of one case: ROOT/cache with a cache of 20 records (the real
// library's), ROOT/buiten with a file that is no one's business.
class Tree {
 public:
  Tree() {
    dbcache::UsedCacheOptions options;
    options.records = 20;
    std::string error;
    ok_ = dbcache::WriteUsedCache(Path("cache"), options, &error).has_value();
    fs::create_directories(Path("buiten"));
    WriteFile(Path("buiten/kostbaar.txt"), "van een ander\n");
  }

  bool ok() const { return ok_; }
  const std::string& Root() const { return dir_.path(); }
  std::string Path(const std::string& relative) const { return Root() + "/" + relative; }
  // A cached file's name.
  std::string CachedFile() const {
    for (const auto& entry : fs::directory_iterator(Path("cache"))) {
      if (entry.path().filename() != "fat.db") return entry.path().filename().string();
    }
    return "";
  }
  // The number of WARC records the cache gives.
  size_t Records() {
    if (records_ == 0) {
      const std::string warc = side_.path() + "/maat.warc.gz";
      const RunResult run = Zevexport({"warc", "cache", warc});
      EXPECT_EQ(run.status, 0) << run.err;
      records_ = WarcRecords(ReadFile(warc));
    }
    return records_;
  }

  // zevexport from ROOT with `args` (paths relative to ROOT unless absolute).
  RunResult Zevexport(std::vector<std::string> args, const std::string& out_path = "") const {
    if (args[0] == "warc") args.insert(args.end(), {"--date", kDate});
    return Shell(Command(args), out_path);
  }
  // `command` run by sh from ROOT, $Z the program.
  RunResult Shell(const std::string& command, const std::string& out_path = "") const {
    const ProgramRun run = RunProgram(
        InLocale(kEnglishLocale, {"sh", "-c",
                                  "cd " + Q(Root()) + " && export Z=" + Q(ZEVEXPORT_PATH) +
                                      " && { " + command + "; }"}),
        out_path);
    return RunResult{run.status, run.out, run.err};
  }
  // The system's own names (/dev/stdout, /dev/tty) are named by an
  // ordinary user, who cannot replace them should the program ever try:
  // `command` as that user when this is root, in a tree open to them with
  // ROOT/open a folder they may write.
  void OpenToNobody() const {
    fs::permissions(Root(), fs::perms(0755));
    fs::create_directories(Path("open"));
    fs::permissions(Path("open"), fs::perms(0777));
  }
  static std::string AsNobody(const std::string& command) {
    return geteuid() == 0 ? std::string(kAsNobody) + " sh -c " + Q(command) : command;
  }
  static std::string Command(const std::vector<std::string>& args) {
    std::string command = "\"$Z\"";
    for (const std::string& arg : args) command += " " + Q(arg);
    return command;
  }

  // zevexport with `args`, stopped at its first read of a cached file and
  // then sent `signal`; the status as the shell tells it (128 + signal).
  int Signalled(const std::vector<std::string>& args, int signal) const {
    return Paused(args, [&](PausedRun& run) { return run.Signal(signal); }).status;
  }
  // The same, with `meanwhile` done while it stands still; its exit status
  // and standard error.
  RunResult Paused(const std::vector<std::string>& args,
                   const std::function<bool(PausedRun&)>& meanwhile) const {
    std::string command = Q(ZEVEXPORT_PATH);
    for (const std::string& arg : args) command += " " + Q(arg);
    const std::string err = side_.path() + "/stderr";
    // A log of an earlier run would tell of its stop.
    fs::remove(err);
    fs::remove(err + ".strace");
    PausedRun run(Root(), command, Path("cache/" + CachedFile()), 1, err);
    if (!run.WaitForStop() || !meanwhile(run)) return {};
    int ended_by = 0;
    const int status = run.Finish(&ended_by);
    return RunResult{ended_by != 0 ? 128 + ended_by : status, "", ReadFile(err)};
  }

 private:
  TempDir dir_{"zevro-outputs-"};
  TempDir side_{"zevro-outputs-side-"};  // what the runs leave that is not the case's
  bool ok_ = false;
  size_t records_ = 0;
};

struct OutputCase {
  const char* name;
  std::function<void(Tree&)> set_up;
  std::function<RunResult(Tree&)> run;
  int status;
  std::string err;  // a text that standard error holds ("ROOT" the tree's root)
  // The entries that may change, relative to ROOT: each with everything
  // below it; one ending in '*' names every entry that begins so.
  std::set<std::string> may_change;
  std::function<void(Tree&)> check = [](Tree&) {};
  // When given: the status and error text expected, as this machine
  // decides them (instead of `status` and `err`).
  std::function<std::pair<int, std::string>(Tree&)> expected = nullptr;
};

bool MayChange(const std::set<std::string>& may_change, const std::string& path) {
  for (const std::string& allowed : may_change) {
    if (allowed.ends_with('*') ? path.starts_with(allowed.substr(0, allowed.size() - 1))
                               : path == allowed || path.starts_with(allowed + "/")) {
      return true;
    }
  }
  return false;
}

void RunCases(const std::vector<OutputCase>& cases) {
  ZEVRO_SKIP_WITHOUT_DB185();
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    ASSERT_TRUE(tree.ok());
    c.set_up(tree);
    const TreeListing before = ListTree(tree.Root());
    const RunResult run = c.run(tree);
    if (run.status == kCannotBuild) {
      std::printf("%s: cannot be built here (needs root)\n", c.name);
      continue;
    }
    const auto [status, expected_err] =
        c.expected ? c.expected(tree) : std::pair<int, std::string>(c.status, c.err);
    EXPECT_EQ(run.status, status) << run.err;
    std::string err = expected_err;
    if (const size_t at = err.find("ROOT"); at != std::string::npos)
      err.replace(at, 4, tree.Root());
    EXPECT_NE(run.err.find(err), std::string::npos) << run.err;
    const TreeListing after = ListTree(tree.Root());
    for (const std::string& path : ChangedEntries(before, after)) {
      if (MayChange(c.may_change, path)) continue;
      ADD_FAILURE() << path << ": " << (before.count(path) ? before.at(path) : "-") << " -> "
                    << (after.count(path) ? after.at(path) : "-");
    }
    c.check(tree);
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A WARC file of the whole cache at `path`.
void ExpectWarc(Tree& tree, const std::string& path) {
  EXPECT_EQ(WarcRecords(ReadFile(path)), tree.Records()) << path;
}

// Temporary files of dead and live runs in the folder `folder`: the dead
// run's own goes, the others stay (a live run's, another user's, and with
// `link` a link of the name).
std::string DeadTemporary(Tree& tree, const std::string& folder, bool link) {
  const std::string dead = ".zevexport-" + std::to_string(DeadProcess());
  WriteFile(tree.Path(folder + "/" + dead + "-0"), "half");
  WriteFile(tree.Path(folder + "/.zevexport-" + std::to_string(getpid()) + "-0"), "levend");
  if (link) {
    fs::create_symlink(tree.Path("buiten/kostbaar.txt"), tree.Path(folder + "/" + dead + "-2"));
  }
  if (geteuid() == 0) {
    WriteFile(tree.Path(folder + "/" + dead + "-1"), "van een ander");
    EXPECT_EQ(chown(tree.Path(folder + "/" + dead + "-1").c_str(), 65534, 65534), 0);
  }
  return folder + "/" + dead + "-0";
}

// The sticky shared folder ROOT/gedeeld (mode 1777) with `name` a link that
// another user put there, to ROOT/buiten/`target`.
bool PlantLink(Tree& tree, const std::string& name, const std::string& target) {
  if (geteuid() != 0) return false;
  fs::permissions(tree.Root(), fs::perms(0755));
  fs::create_directories(tree.Path("gedeeld"));
  fs::permissions(tree.Path("gedeeld"), fs::perms(01777));
  WriteFile(tree.Path("buiten/" + target), "van root\n");
  return tree.Shell(std::string(kAsNobody) + " ln -s " + Q(tree.Path("buiten/" + target)) + " " +
                    Q(tree.Path("gedeeld/" + name)))
             .status == 0;
}

TEST(WarcOutputsTest, TheNamedOutputAsTheShellTreatsIt) {
  static std::string dead;  // the dead run's temporary file of its case
  static bool follows;      // whether the system follows another user's link
  const std::vector<OutputCase> cases = {
      {"DashIsTheStandardOutput",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "-"}, t.Path("uit.warc.gz"));
       },
       0,
       "",
       {"uit.warc.gz"},
       [](Tree& t) { ExpectWarc(t, t.Path("uit.warc.gz")); }},
      {"ANewFile",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "nieuw"});
       },
       0,
       "",
       {"nieuw"},
       [](Tree& t) {
         ExpectWarc(t, t.Path("nieuw"));
         EXPECT_EQ(ModeOf(t.Path("nieuw")), NewFileMode());
       }},
      {"TheStandardOutputOnATerminal",
       [](Tree&) {},
       [](Tree& t) {
         RunResult run = t.Shell("script -qec \"$Z warc cache -\" /dev/null");
         run.err += run.out;  // the terminal's output
         return run;
       },
       64,
       "zevexport: a WARC file is not written to a terminal",
       {}},
      {"ATerminalByName",
       [](Tree& t) { t.OpenToNobody(); },
       [](Tree& t) {
         RunResult run = t.Shell(t.AsNobody("script -qec \"$Z warc cache /dev/tty\" /dev/null"));
         run.err += run.out;
         return run;
       },
       64,
       "not written to a terminal",
       {}},
      {"ALinkToAFileStaysALinkAndTheFileKeepsItsMode",
       [](Tree& t) {
         WriteFile(t.Path("buiten/archief.warc.gz"), "oud");
         fs::permissions(t.Path("buiten/archief.warc.gz"), fs::perms(0640));
         fs::create_symlink("buiten/archief.warc.gz", t.Path("link.warc.gz"));
         fs::create_symlink("link.warc.gz", t.Path("link2.warc.gz"));
       },
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "link2.warc.gz"});
       },
       0,
       "",
       {"buiten/archief.warc.gz"},
       [](Tree& t) {
         ExpectWarc(t, t.Path("buiten/archief.warc.gz"));
         EXPECT_EQ(ModeOf(t.Path("buiten/archief.warc.gz")), 0640u);
       }},
      {"ALinkToDevNull",
       [](Tree& t) { fs::create_symlink("/dev/null", t.Path("weg.warc.gz")); },
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "weg.warc.gz"});
       },
       0,
       "",
       {}},
      {"DevStdoutIntoAPipe",
       [](Tree& t) { t.OpenToNobody(); },
       [](Tree& t) {
         return t.Shell(
             t.AsNobody(Tree::Command({"warc", "cache", "/dev/stdout"}) + " | cat > open/pijp"));
       },
       0,
       "",
       {"open/pijp"},
       [](Tree& t) { ExpectWarc(t, t.Path("open/pijp")); }},
      {"AFifoReadByCat",
       [](Tree& t) { mkfifo(t.Path("fifo").c_str(), 0644); },
       [](Tree& t) {
         return t.Shell("timeout 60 cat fifo > gelezen & timeout 60 " +
                        Tree::Command({"warc", "cache", "fifo"}) + "; s=$?; wait; exit $s");
       },
       0,
       "",
       {"gelezen"},
       [](Tree& t) { ExpectWarc(t, t.Path("gelezen")); }},
      {"TheCacheIndex",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "cache/fat.db"});
       },
       64,
       "zevexport: cache/fat.db lies in the cache folder cache; the cache is never overwritten\n",
       {}},
      {"ACachedFile",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "cache/" + t.CachedFile()});
       },
       64,
       "lies in the cache folder cache",
       {}},
      {"IntoTheCacheThroughDotDot",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"warc", "buiten/../cache", "buiten/../cache/x.warc"});
       },
       64,
       "lies in the cache folder buiten/../cache",
       {}},
      {"IntoTheCacheThroughALink",
       [](Tree& t) { fs::create_symlink("cache", t.Path("c")); },
       [](Tree& t) {
         return t.Zevexport({"warc", t.Path("cache"), "c/x.warc"});
       },
       64,
       "zevexport: c/x.warc lies in the cache folder ROOT/cache",
       {}},
      {"ADanglingLinkIntoTheCache",
       [](Tree& t) { fs::create_symlink("cache/nieuw.warc.gz", t.Path("los")); },
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "los"});
       },
       64,
       "zevexport: los lies in the cache folder cache",
       {}},
      {"ALinkThatAnotherUserPlantedInASharedFolder",
       [](Tree& t) {
         ASSERT_TRUE(geteuid() != 0 || PlantLink(t, "x.warc.gz", "slachtoffer"));
         ASSERT_TRUE(geteuid() != 0 || PlantLink(t, "proef", "proef"));
       },
       [](Tree& t) {
         if (geteuid() != 0) return RunResult{kCannotBuild, "", ""};
         return t.Zevexport({"warc", "cache", "gedeeld/x.warc.gz"});
       },
       2,
       "",
       {"buiten/slachtoffer", "buiten/proef"},
       [](Tree& t) {
         EXPECT_TRUE(fs::is_symlink(t.Path("gedeeld/x.warc.gz")));
         if (follows) {
           ExpectWarc(t, t.Path("buiten/slachtoffer"));
         } else {
           EXPECT_EQ(ReadFile(t.Path("buiten/slachtoffer")), "van root\n");
         }
       },
       // As the shell does with the same link: the kernel refuses to follow
       // it when it protects links in shared folders.
       [](Tree& t) {
         follows = t.Shell("echo > gedeeld/proef").status == 0;
         EXPECT_FALSE(follows && ReadFile("/proc/sys/fs/protected_symlinks") == "1\n");
         return follows ? std::pair<int, std::string>(0, "")
                        : std::pair<int, std::string>(
                              2, "zevexport: file error: gedeeld/x.warc.gz cannot be written\n");
       }},
      {"NoCacheIndexLeavesTheOutput",
       [](Tree& t) {
         fs::create_directories(t.Path("leeg"));
         WriteFile(t.Path("oud.warc.gz"), "oud");
       },
       [](Tree& t) {
         return t.Zevexport({"warc", "leeg", "oud.warc.gz"});
       },
       1,
       "No cache found!",
       {}},
      {"NoHashFileLeavesTheOutput",
       [](Tree& t) {
         fs::create_directories(t.Path("rommel"));
         WriteFile(t.Path("rommel/fat.db"), std::string(8192, 'x'));
         WriteFile(t.Path("oud.warc.gz"), "oud");
       },
       [](Tree& t) {
         return t.Shell(Tree::Command({"warc", "rommel", "-"}) + " | cat > pijp; " +
                        Tree::Command({"warc", "rommel", "oud.warc.gz"}));
       },
       2,
       "rommel/fat.db",
       {"pijp"},
       [](Tree& t) { EXPECT_EQ(ReadFile(t.Path("pijp")), ""); }},
      {"TemporaryFilesOfADeadRunGoThoseOfOthersStay",
       [](Tree& t) { dead = DeadTemporary(t, "buiten", true); },
       [](Tree& t) {
         return t.Zevexport({"warc", "cache", "buiten/x.warc.gz"});
       },
       0,
       "",
       {"buiten/x.warc.gz", "buiten/.zevexport-*"},
       [](Tree& t) {
         EXPECT_FALSE(fs::exists(t.Path(dead)));
         size_t kept = 0;
         for (const auto& entry : fs::directory_iterator(t.Path("buiten"))) {
           kept += entry.path().filename().string().starts_with(".zevexport-");
         }
         EXPECT_EQ(kept, geteuid() == 0 ? 3u : 2u);
       }},
      {"EndedBySigintSigtermOrSighupThenRunAgain",
       [](Tree& t) { WriteFile(t.Path("oud.warc.gz"), "oud"); },
       [](Tree& t) {
         // Each ends the run by itself, its temporary file gone.
         for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
           const int status = t.Signalled({"warc", t.Path("cache"), t.Path("oud.warc.gz")}, signal);
           if (status != 128 + signal) return RunResult{status, "", strsignal(signal)};
         }
         return RunResult{0, "", ""};
       },
       0,
       "",
       {},
       [](Tree& t) {
         EXPECT_EQ(t.Zevexport({"warc", "cache", "oud.warc.gz"}).status, 0);
         ExpectWarc(t, t.Path("oud.warc.gz"));
       }},
      {"KilledThenRunAgain",
       [](Tree&) {},
       [](Tree& t) {
         return RunResult{t.Signalled({"warc", t.Path("cache"), t.Path("x.warc.gz")}, SIGKILL), "",
                          ""};
       },
       128 + SIGKILL,
       "",
       {".zevexport-*"},
       [](Tree& t) {
         ASSERT_EQ(t.Zevexport({"warc", "cache", "x.warc.gz"}).status, 0);
         for (const auto& entry : fs::directory_iterator(t.Root())) {
           EXPECT_FALSE(entry.path().filename().string().starts_with(".zevexport-"));
         }
       }},
  };
  RunCases(cases);
}

// The files of the mirror in `folder`: every path below it but the marker.
std::set<std::string> MirrorFiles(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(folder).string());
  }
  files.erase(exporter::kMarkerFileName);
  return files;
}

// The listing of a mirror of the cache made afresh.
TreeListing FreshMirror(Tree& t) {
  EXPECT_EQ(t.Zevexport({"mirror", "cache", "vers"}).status, 0);
  TreeListing listing = ListTree(t.Path("vers"));
  fs::remove_all(t.Path("vers"));
  return listing;
}

// An earlier mirror of another cache in ROOT/spiegel.
void EarlierMirror(Tree& t) {
  dbcache::UsedCacheOptions options;
  options.records = 30;
  options.seed = 9;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(t.Path("ander"), options, &error)) << error;
  ASSERT_EQ(t.Zevexport({"mirror", "ander", "spiegel"}).status, 0);
}

TEST(MirrorOutputsTest, AMirrorReplacesOnlyAMirror) {
  static std::string dead;
  static std::set<std::string> earlier;
  const std::vector<OutputCase> cases = {
      {"Missing",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "spiegel"});
       },
       0,
       "",
       {"spiegel"},
       [](Tree& t) { EXPECT_EQ(ListTree(t.Path("spiegel")), FreshMirror(t)); }},
      {"Empty",
       [](Tree& t) { fs::create_directories(t.Path("spiegel")); },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "spiegel"});
       },
       0,
       "",
       {"spiegel"},
       [](Tree& t) { EXPECT_EQ(ListTree(t.Path("spiegel")), FreshMirror(t)); }},
      {"AnEarlierMirrorWithFilesNoLongerWritten",
       [](Tree& t) {
         EarlierMirror(t);
         earlier = MirrorFiles(t.Path("spiegel"));
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "spiegel"});
       },
       0,
       "",
       {"spiegel"},
       [](Tree& t) {
         // Exactly what a fresh mirror holds: the earlier run's other files
         // and the folders they leave empty are gone.
         EXPECT_GT(earlier.size(), 20u);
         EXPECT_EQ(ListTree(t.Path("spiegel")), FreshMirror(t));
       }},
      {"AFolderWithTheUsersFiles",
       [](Tree& t) {
         fs::create_directories(t.Path("spiegel"));
         WriteFile(t.Path("spiegel/site"), "van de gebruiker");
         WriteFile(t.Path("spiegel/notities.txt"), "van de gebruiker");
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "spiegel"});
       },
       64,
       "zevexport: spiegel is neither an empty folder nor a mirror of zevexport (notities.txt "
       "does not belong to one); nothing was changed\n",
       {}},
      {"AnEarlierMirrorWithAFileOfTheUsers",
       [](Tree& t) {
         EarlierMirror(t);
         WriteFile(t.Path("spiegel/site/eigen.txt"), "van de gebruiker");
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "spiegel"});
       },
       64,
       "(site/eigen.txt does not belong to one)",
       {}},
      {"AMarkerThatListsAPathOutOfTheMirror",
       [](Tree& t) {
         fs::create_directories(t.Path("spiegel"));
         WriteFile(t.Path("spiegel/.zevexport.lst"),
                   "zevexport-spiegel 1\n../buiten/kostbaar.txt\n");
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "spiegel"});
       },
       64,
       "zevexport: spiegel/.zevexport.lst is not the list of a mirror of zevexport",
       {}},
      {"TheCache",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "cache"});
       },
       64,
       "zevexport: cache lies in the cache folder cache",
       {}},
      {"AFolderInsideTheCache",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "cache/spiegel"});
       },
       64,
       "zevexport: cache/spiegel lies in the cache folder cache",
       {}},
      {"IntoTheCacheThroughDotDot",
       [](Tree&) {},
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "buiten/../cache/s"});
       },
       64,
       "lies in the cache folder cache",
       {}},
      {"IntoTheCacheThroughALink",
       [](Tree& t) { fs::create_symlink("cache", t.Path("c")); },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "c/s"});
       },
       64,
       "zevexport: c/s lies in the cache folder cache",
       {}},
      {"ALinkToAFolderIsThatFolder",
       [](Tree& t) {
         fs::create_directories(t.Path("buiten/spiegel"));
         fs::create_directory_symlink("buiten/spiegel", t.Path("naar-spiegel"));
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "naar-spiegel"});
       },
       0,
       "",
       {"buiten/spiegel"},
       [](Tree& t) { EXPECT_EQ(ListTree(t.Path("buiten/spiegel")), FreshMirror(t)); }},
      {"NoCacheIndexLeavesAnEarlierMirror",
       [](Tree& t) {
         EarlierMirror(t);
         fs::create_directories(t.Path("leeg"));
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "leeg", "spiegel"});
       },
       1,
       "No cache found!",
       {}},
      {"NoHashFileLeavesAnEarlierMirror",
       [](Tree& t) {
         EarlierMirror(t);
         fs::create_directories(t.Path("rommel"));
         WriteFile(t.Path("rommel/fat.db"), std::string(8192, 'x'));
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "rommel", "spiegel"});
       },
       2,
       "rommel/fat.db",
       {}},
      {"TemporaryFilesOfADeadRunGoThoseOfOthersStay",
       [](Tree& t) {
         EarlierMirror(t);
         dead = DeadTemporary(t, "spiegel/site", false);
       },
       [](Tree& t) {
         return t.Zevexport({"mirror", "cache", "spiegel"});
       },
       0,
       "",
       {"spiegel"},
       [](Tree& t) {
         EXPECT_FALSE(fs::exists(t.Path(dead)));
         size_t kept = 0;
         for (const auto& entry : fs::directory_iterator(t.Path("spiegel/site"))) {
           kept += entry.path().filename().string().starts_with(".zevexport-");
         }
         EXPECT_EQ(kept, geteuid() == 0 ? 2u : 1u);
       }},
      {"EndedBySigtermThenRunAgain",
       [](Tree&) {},
       [](Tree& t) {
         return RunResult{t.Signalled({"mirror", t.Path("cache"), t.Path("spiegel")}, SIGTERM), "",
                          ""};
       },
       128 + SIGTERM,
       "",
       {"spiegel"},
       [](Tree& t) {
         for (const auto& entry : fs::recursive_directory_iterator(t.Path("spiegel"))) {
           EXPECT_FALSE(entry.path().filename().string().starts_with(".zevexport-"));
         }
         ASSERT_EQ(t.Zevexport({"mirror", "cache", "spiegel"}).status, 0);
         EXPECT_EQ(ListTree(t.Path("spiegel")), FreshMirror(t));
       }},
      {"TheCacheIndexChangesWhileTheCopiesAreMade",
       [](Tree& t) {
         dbcache::UsedCacheOptions options;
         options.records = 20;
         options.seed = 5;
         std::string error;
         ASSERT_TRUE(dbcache::WriteUsedCache(t.Path("ander"), options, &error)) << error;
       },
       [](Tree& t) {
         // The first copy is being made, from the second reading of fat.db:
         // its bytes change where they are.
         return t.Paused({"mirror", t.Path("cache"), t.Path("spiegel")}, [&t](PausedRun&) {
           std::ofstream(t.Path("cache/fat.db"), std::ios::binary | std::ios::in)
               << ReadFile(t.Path("ander/fat.db"));
           return true;
         });
       },
       2,
       "changed while the mirror was made; make it again",
       {"spiegel", "cache/fat.db"},
       [](Tree& t) {
         // What was made is a mirror still, which a later run completes.
         ASSERT_EQ(t.Zevexport({"mirror", "cache", "spiegel"}).status, 0);
         EXPECT_EQ(ListTree(t.Path("spiegel")), FreshMirror(t));
       }},
      {"KilledThenRunAgain",
       [](Tree&) {},
       [](Tree& t) {
         return RunResult{t.Signalled({"mirror", t.Path("cache"), t.Path("spiegel")}, SIGKILL), "",
                          ""};
       },
       128 + SIGKILL,
       "",
       {"spiegel"},
       [](Tree& t) {
         ASSERT_EQ(t.Zevexport({"mirror", "cache", "spiegel"}).status, 0);
         EXPECT_EQ(ListTree(t.Path("spiegel")), FreshMirror(t));
       }},
  };
  RunCases(cases);
}

}  // namespace
}  // namespace zevro::archive
