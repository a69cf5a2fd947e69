// Runs a check in a child process as an unprivileged user, for tests of
// permissions that root would simply override.
#ifndef ZEVRO_TESTS_SUPPORT_AS_USER_H_
#define ZEVRO_TESTS_SUPPORT_AS_USER_H_

#include <functional>

namespace zevro {

// The user id that permission tests switch to when run as root.
inline constexpr unsigned kNobodyUid = 65534;

// Runs `check` in a forked child, switched to kNobodyUid first when this
// process is root, and returns what it returned; -1 when the child could not
// switch user or did not end normally.
int RunAsUnprivileged(const std::function<int()>& check);

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_AS_USER_H_
