/*
 * Asks isatty about the descriptor on each call, so redirection to a file yields false.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace zevro {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace zevro
