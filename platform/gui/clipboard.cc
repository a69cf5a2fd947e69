/*
 * Moves text between the clipboard and UTF-8 strings through Qt, whose own strings are UTF-16.
 */
#include "platform/gui/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace zevro {

std::optional<std::string> ClipboardText() {
  // A plain QCoreApplication fails this cast just as no application does, because the clipboard
  // belongs to QGuiApplication.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return data->text().toStdString();
}

bool SetClipboardText(std::string_view text) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

}  // namespace zevro
