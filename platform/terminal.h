// Whether a standard stream of the process goes to a terminal.
#ifndef ZEVRO_PLATFORM_TERMINAL_H_
#define ZEVRO_PLATFORM_TERMINAL_H_

namespace zevro {

// True when standard error is a terminal (a user is watching it).
bool StandardErrorIsTerminal();

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_TERMINAL_H_
