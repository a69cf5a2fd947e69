// The help viewer's window: a help file (a small HTML file) shown from its
// top, its title as the window's caption. The program zevhelp shows it; a
// file that cannot be read is reported in the window itself.
#ifndef ZEVRO_PLATFORM_GUI_HELP_VIEWER_H_
#define ZEVRO_PLATFORM_GUI_HELP_VIEWER_H_

#include <QWidget>
#include <string>

namespace zevro {

// The largest help file the viewer reads.
inline constexpr long long kMaxHelpFileBytes = 1 << 20;

// A new viewer window (not shown) for `help_file`: the file's text with its
// title as the caption, or "Kan het helpbestand niet openen:" and the path
// when it is missing, unreadable, not a file or too large. Links within the
// file work; nothing is handed to other programs.
QWidget* MakeHelpViewer(const std::string& help_file);

// The text the viewer shows, as plain text (for tests).
QString HelpViewerText(const QWidget& viewer);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_HELP_VIEWER_H_
