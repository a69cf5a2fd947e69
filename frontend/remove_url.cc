// The command of button 103.
#include "frontend/cache_window.h"

namespace zevro {

void TCacheWindow::RemoveUrl(RTMessage) {}

}  // namespace zevro
