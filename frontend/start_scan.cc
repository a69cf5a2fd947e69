// The command of button 101.
#include "frontend/cache_window.h"

namespace zevro {

void TCacheWindow::StartScan(RTMessage) {}

}  // namespace zevro
