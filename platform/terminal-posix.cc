#include <unistd.h>

#include "platform/terminal.h"

namespace zevro {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace zevro
