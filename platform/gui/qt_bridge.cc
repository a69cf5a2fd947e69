#include "platform/gui/qt_bridge.h"

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

namespace zevro {

QWidget* GetDlgItem(const TWindow& window, int id) {
  auto it = window.impl().items.find(id);
  // The QPointer turns null when its widget is destroyed, so a known id can still give nullptr.
  return it == window.impl().items.end() ? nullptr : it->second.data();
}

void ActivateOwner(TWindow* owner) {
  QWidget* widget = owner == nullptr ? nullptr : WidgetOf(*owner);
  if (widget != nullptr && widget->window()->isVisible()) widget->window()->activateWindow();
}

QImage IconImage(const IconResource& icon) {
  QImage image(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) image.setPixel(x, y, IconPixel(icon, x, y));
  }
  return image;
}

EditValidator::EditValidator(QLineEdit* edit) : QValidator(edit), edit_(edit) {
  // Each signal comes after the change it tells of has been validated.
  connect(edit, &QLineEdit::textChanged, this, &EditValidator::Remember);
  // Moving the cursor changes no text, but it does change where the next insertion starts.
  connect(edit, &QLineEdit::cursorPositionChanged, this, &EditValidator::Remember);
  connect(edit, &QLineEdit::selectionChanged, this, &EditValidator::Remember);
  Remember();
}

void EditValidator::Remember() {
  before_ = edit_->text();
  if (edit_->hasSelectedText()) {
    selection_start_ = edit_->selectionStart();
    selection_end_ = selection_start_ + edit_->selectedText().size();
  } else {
    selection_start_ = selection_end_ = edit_->cursorPosition();
  }
}

QValidator::State EditValidator::validate(QString& input, int& pos) const {
  // Clamping keeps 0 <= start <= end <= size, so head and tail never overlap.
  const qsizetype start = std::min(selection_start_, before_.size());
  const qsizetype end = std::max(start, std::min(selection_end_, before_.size()));
  const QStringView head = QStringView(before_).left(start);
  const QStringView tail = QStringView(before_).mid(end);
  // Anything but the selection (or the cursor) replaced by new text is a
  // deletion or an undo: it is taken as it is.
  if (input.size() < head.size() + tail.size() || !input.startsWith(head) ||
      !input.endsWith(tail)) {
    return Acceptable;
  }
  QString inserted = input.mid(head.size(), input.size() - head.size() - tail.size());
  for (QChar c : inserted) {
    if (c == QChar('\n') || c == QChar('\r') || c == QChar(0)) return Invalid;
  }
  if (limit_ > 0) {
    // Counted in UTF-8 bytes. With "abcd", "bc" selected, a limit of 3 and "XY" typed, head "a"
    // and tail "d" leave room for 1: the result is "aXd" with the cursor at 2. Room is negative
    // when the staying text already exceeds the limit, and then nothing is inserted.
    const qsizetype room = limit_ - head.toUtf8().size() - tail.toUtf8().size();
    qsizetype keep = 0, bytes = 0;
    while (keep < inserted.size()) {
      // A surrogate pair is one character: kept or dropped together.
      qsizetype length = inserted[keep].isHighSurrogate() && keep + 1 < inserted.size() ? 2 : 1;
      qsizetype size = inserted.mid(keep, length).toUtf8().size();
      if (bytes + size > room) break;
      bytes += size;
      keep += length;
    }
    inserted.truncate(keep);
  }
  input = head.toString() + inserted + tail.toString();
  pos = static_cast<int>(head.size() + inserted.size());
  return Acceptable;
}

QFont DialogFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  return font;
}

int CaptionWidth(const QWidget& box, const QString& caption) {
  QFont title = box.font();
  title.setBold(true);
  const int bar = std::max(kLeastTitleBarHeight,
                           box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box));
  return QFontMetrics(title).horizontalAdvance(caption) + 2 * kTitleBarButtonsEachSide * bar;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing by 26 gives twice the average width of the 52 letters; adding 1 before halving rounds
  // it. A total of 450 gives 17, then 18 / 2 = 9.
  return DialogBaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

}  // namespace zevro
