#include "platform/temporary_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/dir_entries-posix.h"

namespace zevro {
namespace {

constexpr size_t kNameRoom = 64;  // ".zevexport-" and two 64-bit numbers fit
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The guarded files, read by the signal handler: an entry counts once its
// directory is set, and its name is written before that.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<int> directory{-1};
  char name[kNameRoom] = {};
};
Slot g_slots[TemporaryGuard::kMaxGuarded];
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

extern "C" void RemoveAndEnd(int signal) {
  const int saved = errno;
  for (Slot& slot : g_slots) {
    const int directory = slot.directory.load();
    if (directory >= 0) ::unlinkat(directory, slot.name, 0);
  }
  // Ended by the same signal, as the parent expects: the default action,
  // taken once this handler returns and the signal is no longer blocked.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
  errno = saved;
}

}  // namespace

std::string NewTemporaryName() {
  static std::atomic<unsigned long> counter{0};
  return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(counter++);
}

std::optional<int64_t> TemporaryNameProcess(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return std::nullopt;
  int64_t pid = 0;
  const char* end = name.data() + dash;
  if (std::from_chars(name.data(), end, pid).ptr != end || pid <= 0) return std::nullopt;
  for (const char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return pid;
}

TemporaryGuard::TemporaryGuard(int directory, std::string_view name) {
  if (directory < 0 || name.size() >= kNameRoom) return;
  for (int i = 0; i < kMaxGuarded; ++i) {
    bool expected = false;
    if (!g_slots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(g_slots[i].name, name.data(), name.size());
    g_slots[i].name[name.size()] = '\0';
    g_slots[i].directory.store(directory);
    slot_ = i;
    return;
  }
}

void TemporaryGuard::Release() {
  if (slot_ < 0) return;
  g_slots[slot_].directory.store(-1);
  g_slots[slot_].taken.store(false);
  slot_ = -1;
}

void RemoveTemporariesOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : kSignals) {
      struct sigaction old = {};
      if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
      struct sigaction action = {};
      action.sa_handler = RemoveAndEnd;
      ::sigemptyset(&action.sa_mask);
      // While one signal's handler runs, the others wait for it.
      for (const int other : kSignals) ::sigaddset(&action.sa_mask, other);
      ::sigaction(signal, &action, nullptr);
    }
  });
}

bool IsStaleTemporary(int directory, std::string_view name) {
  const std::optional<int64_t> pid = TemporaryNameProcess(name);
  if (!pid || *pid == ::getpid() || *pid > static_cast<int64_t>(INT32_MAX)) return false;
  struct stat st;
  const std::string entry(name);
  if (::fstatat(directory, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // Only a process that is certainly gone: EPERM means one of another user.
  return ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH;
}

void RemoveStaleTemporaries(int directory) {
  std::vector<std::string> stale;
  ForEachEntryOf(directory, [&](const struct dirent& entry) {
    if (IsStaleTemporary(directory, entry.d_name)) stale.emplace_back(entry.d_name);
  });
  for (const std::string& name : stale) ::unlinkat(directory, name.c_str(), 0);
}

}  // namespace zevro
