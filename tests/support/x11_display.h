// X displays for tests.
#ifndef ZEVRO_TESTS_SUPPORT_X11_DISPLAY_H_
#define ZEVRO_TESTS_SUPPORT_X11_DISPLAY_H_

namespace zevro {

// An X display number that no server uses (no socket, no lock file), for
// a DISPLAY that nobody answers.
int UnusedDisplay();

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_X11_DISPLAY_H_
