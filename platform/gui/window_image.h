// Pictures of windows for documentation: the window's client area as it
// paints itself, inside a drawn frame with its caption, saved as PNG.
#ifndef ZEVRO_PLATFORM_GUI_WINDOW_IMAGE_H_
#define ZEVRO_PLATFORM_GUI_WINDOW_IMAGE_H_

#include <string>

#include "platform/gui/window.h"

namespace zevro {

// Renders the window (which must have been created) and writes the PNG
// file `path`. False when there is no window or the file was not written.
bool SaveWindowImage(TWindow& window, const std::string& path);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_WINDOW_IMAGE_H_
