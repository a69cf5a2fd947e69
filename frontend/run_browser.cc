// The command of button 104.
#include "frontend/cache_window.h"

namespace zevro {

void TCacheWindow::RunBrowser(RTMessage) {}

}  // namespace zevro
