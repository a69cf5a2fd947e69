// The Qt side of the layer's objects, for the layer itself and for tests
// that look at widgets. Program code does not include this.
#ifndef ZEVRO_PLATFORM_GUI_QT_BRIDGE_H_
#define ZEVRO_PLATFORM_GUI_QT_BRIDGE_H_

#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QValidator>
#include <QWidget>
#include <map>
#include <memory>
#include <string_view>

#include "platform/gui/dialog_template.h"
#include "platform/gui/icon.h"
#include "platform/gui/window.h"

namespace zevro {

struct TWindow::Impl {
  QPointer<QWidget> widget;
  // A destroyed widget whose deletion waits for the event loop, because it
  // was destroyed from one of its own handlers.
  QPointer<QWidget> pending_delete;
  // Controls by id (the first of an id counts).
  std::map<int, QPointer<QWidget>> items;
  // Our timer ids to Qt's.
  std::map<unsigned, int> timers;
  // The painter of the paint message being handled, or nullptr.
  QPainter* painter = nullptr;
  // Depth of handlers of this window that are running.
  int busy = 0;
  DialogBaseUnits base_units;
};

// Keeps a window marked busy while one of its handlers runs.
class BusyScope {
 public:
  explicit BusyScope(TWindow& window) : impl_(window.impl()) { ++impl_.busy; }
  ~BusyScope() { --impl_.busy; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TWindow::Impl& impl_;
};

inline QWidget* WidgetOf(const TWindow& window) { return window.impl().widget; }

// Makes the top-level window of `owner` (a window that owned a modal one
// that has just closed) the active one again, when it is shown.
void ActivateOwner(TWindow* owner);

// The control with `id`, or nullptr. A push button carries the property
// "zevro_default": whether the template made it the default push button.
QWidget* GetDlgItem(const TWindow& window, int id);

// The picture of an icon (transparent where it has no colour).
QImage IconImage(const IconResource& icon);

// The palette of dialogs: the 3-D look's when it is on, else Qt's.
QPalette DialogPalette();
// Gives a new dialog or control the 3-D look when it is on.
void ApplyCtl3d(QWidget* widget);

// The user's insertions into a single-line edit, as the platform's edit
// control takes them. EM_LIMITTEXT's limit (`limit` bytes of UTF-8; 0: any
// length) stops insertions only: typing, a paste or a drop keeps as much of
// its text as fits beside the text that stays, and a deletion is never
// refused, also in a text that the program made longer than the limit. An
// insertion holding a line break or a zero byte is refused whole: the value
// is one line, and a zero would end it early. The edit's text before each
// change is remembered from its signals, so that the inserted part is known
// exactly.
class EditValidator final : public QValidator {
 public:
  explicit EditValidator(QLineEdit* edit);
  void set_limit(qsizetype limit) { limit_ = limit; }
  State validate(QString& input, int& pos) const override;

 private:
  void Remember();

  QLineEdit* edit_;
  qsizetype limit_ = 0;
  // The text and the selection (or the cursor, as an empty selection)
  // before the change being validated.
  QString before_;
  qsizetype selection_start_ = 0;
  qsizetype selection_end_ = 0;
};

// Hands a Qt timer event of `window` to its WM_TIMER response.
void DeliverTimer(TWindow& window, int qt_timer_id);

// Base units of a font, as the platform computes them: the average width of
// the letters A-Z and a-z, rounded, and the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The font of every dialog and message box: DejaVu Sans of 14 pixels,
// whatever the screen's resolution, which gives base units of 9 x 16 (those
// of the platform's system font are 8 x 16). Every label of the programs'
// templates fits its control with room for the focus frame.
QFont DialogFont();

// The message box that MessageBox shows, made but not shown: caption, text
// (a CR breaks the line), buttons and icon of `type`, and at least as wide
// as CaptionWidth.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, std::string_view text,
                                            std::string_view caption, unsigned type);
// The width a box needs to show `caption` whole in the title bar that a
// window manager draws: the caption in the bold dialog font, which is at
// least as wide as title fonts are, and room for kTitleBarButtonsEachSide
// square buttons (an icon, iconify, maximize, close and their margins) on
// each side of it, since a window manager may centre the caption over the
// whole bar (openbox does) and so keep the wider side's room on both. A
// button is as wide as the style's title bar is high, and at least
// kLeastTitleBarHeight.
inline constexpr int kTitleBarButtonsEachSide = 4;
inline constexpr int kLeastTitleBarHeight = 24;
int CaptionWidth(const QWidget& box, const QString& caption);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_QT_BRIDGE_H_
