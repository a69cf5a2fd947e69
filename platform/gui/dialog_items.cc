/*
 * Translates platform control messages into calls on Qt widgets. SendDlgItemMessage looks the
 * control up by id and switches on the message; the text and check functions after it are thin
 * wrappers that pack their arguments into wparam and lparam. ControlText and SetControlText try
 * the same widget classes in the same order, so a text is read back from the property it was set
 * on.
 */
#include "platform/gui/dialog_items.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cstring>

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

// A null or unrecognised control yields an empty text; a check box is covered by the
// QAbstractButton case.
QString ControlText(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* box = qobject_cast<QGroupBox*>(control)) return box->title();
  return {};
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // The program's own text is not held to the user's limit.
    const QValidator* validator = edit->validator();
    // Setting a validator does not hand over ownership, so the detached object and its limit
    // survive to be put back.
    edit->setValidator(nullptr);
    edit->setText(text);
    edit->setValidator(validator);
    // The caret goes to the start, so the field shows the start of its text
    // (with or without automatic scrolling).
    edit->setCursorPosition(0);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
    box->setTitle(text);
  }
}

// The first `max_bytes` bytes of `text` or fewer, ending on a character.
std::string CutUtf8(std::string text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte dropped; while it is a continuation byte, the cut would split a
  // character. For "aé" (61 C3 A9) and a limit of 2, end moves from 2 to 1 and "a" remains.
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

intptr_t SendDlgItemMessage(TWindow& dialog, int id, unsigned message, uintptr_t wparam,
                            intptr_t lparam) {
  QWidget* control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lparam);
      SetControlText(control, QString::fromUtf8(text == nullptr ? "" : text));
      return 1;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lparam);
      // A zero size must stop here, since wparam - 1 would wrap to the largest value and CutUtf8
      // would cut nothing.
      if (buffer == nullptr || wparam == 0) return 0;
      std::string text = CutUtf8(ControlText(control).toStdString(), wparam - 1);
      std::memcpy(buffer, text.data(), text.size());
      buffer[text.size()] = '\0';
      return static_cast<intptr_t>(text.size());
    }
    case WM_GETTEXTLENGTH:
      return static_cast<intptr_t>(ControlText(control).toUtf8().size());
    case EM_LIMITTEXT: {
      auto* edit = qobject_cast<QLineEdit*>(control);
      // validator() returns a const pointer, but the limit is changed in place on the installed
      // object, hence the const_cast.
      auto* validator =
          edit == nullptr
              ? nullptr
              : const_cast<EditValidator*>(dynamic_cast<const EditValidator*>(edit->validator()));
      if (validator == nullptr) return 0;
      validator->set_limit(static_cast<qsizetype>(wparam));
      return 1;
    }
    case BM_GETCHECK: {
      auto* box = qobject_cast<QCheckBox*>(control);
      if (box == nullptr) return 0;
      switch (box->checkState()) {
        case Qt::Checked:
          return BST_CHECKED;
        case Qt::PartiallyChecked:
          return BST_INDETERMINATE;
        default:
          return BST_UNCHECKED;
      }
    }
    case BM_SETCHECK: {
      auto* box = qobject_cast<QCheckBox*>(control);
      if (box == nullptr) return 0;
      if (wparam == BST_UNCHECKED || wparam == BST_CHECKED) {
        box->setTristate(false);
        box->setCheckState(wparam == BST_CHECKED ? Qt::Checked : Qt::Unchecked);
      } else {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
      }
      return 1;
    }
    default:
      return 0;
  }
}

void SetDlgItemText(TWindow& dialog, int id, std::string_view text) {
  // The message needs a terminated text, which a string_view does not promise. The copy lives
  // until the call returns, and an embedded zero ends the text early.
  std::string zero_terminated(text);
  SendDlgItemMessage(dialog, id, WM_SETTEXT, 0,
                     reinterpret_cast<intptr_t>(zero_terminated.c_str()));
}

std::string GetDlgItemText(TWindow& dialog, int id, size_t buffer_size) {
  if (buffer_size == 0) return {};
  std::string buffer(buffer_size, '\0');
  intptr_t n = SendDlgItemMessage(dialog, id, WM_GETTEXT, buffer_size,
                                  reinterpret_cast<intptr_t>(buffer.data()));
  // n is at most buffer_size - 1, and 0 for a missing control, so the unused tail is dropped.
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::string GetDlgItemText(TWindow& dialog, int id) {
  intptr_t length = SendDlgItemMessage(dialog, id, WM_GETTEXTLENGTH, 0, 0);
  // The extra byte holds the terminating zero. A missing control gives length 0, hence a one-byte
  // buffer and an empty result.
  return GetDlgItemText(dialog, id, static_cast<size_t>(length) + 1);
}

void CheckDlgButton(TWindow& dialog, int id, unsigned check) {
  SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

unsigned IsDlgButtonChecked(TWindow& dialog, int id) {
  return static_cast<unsigned>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

}  // namespace zevro
