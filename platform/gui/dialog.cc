#include "platform/gui/dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/gui/application.h"
#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The mnemonic of a control's text: the character after a single "&", or
// the null character.
QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QChar('&')) continue;
    if (text[i + 1] != QChar('&')) return text[i + 1];
    ++i;  // "&&" is an ampersand
  }
  return QChar();
}

// The platform's dialog keyboard handling of a bare letter: while the focus
// is on a button or a check box (controls that take no characters), the
// letter presses the first visible, enabled button of the template whose
// mnemonic it is, as Alt and the letter do. In an edit the letter is typed.
bool PressMnemonic(TDialog& dialog, const QKeyEvent& e) {
  if (e.modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
  if (e.text().size() != 1 || !e.text()[0].isLetterOrNumber()) return false;
  QWidget* focus = WidgetOf(dialog)->focusWidget();
  if (focus != nullptr && qobject_cast<QAbstractButton*>(focus) == nullptr) return false;
  if (dialog.Template() == nullptr) return false;
  const QChar letter = e.text()[0].toCaseFolded();
  for (const ControlTemplate& item : dialog.Template()->controls) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, item.id));
    if (button == nullptr || !button->isVisible() || !button->isEnabled()) continue;
    if (MnemonicOf(button->text()).toCaseFolded() != letter) continue;
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
  }
  return false;
}

// The Qt widget of a dialog: hands paint, timer and close events, Escape,
// mnemonics and the controls' clicks to the dialog object.
class DialogWidget final : public QDialog {
 public:
  DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

  TDialog* owner() const { return static_cast<TDialog*>(property("zevro_window").value<void*>()); }

  bool event(QEvent* e) override {
    TDialog* dialog = owner();
    if (dialog == nullptr) return QDialog::event(e);
    BusyScope busy(*dialog);
    return QDialog::event(e);
  }

  void reject() override {
    if (TDialog* dialog = owner()) dialog->DispatchCommand(IDCANCEL);
  }

  void keyPressEvent(QKeyEvent* e) override {
    TDialog* dialog = owner();
    if (dialog != nullptr && PressMnemonic(*dialog, *e)) return;
    QDialog::keyPressEvent(e);
  }
  void accept() override {
    if (TDialog* dialog = owner()) dialog->DispatchCommand(IDOK);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    TDialog* dialog = owner();
    if (dialog == nullptr || !dialog->HasResponse(WM_PAINT)) {
      QDialog::paintEvent(e);
      return;
    }
    QPainter painter(this);
    dialog->impl().painter = &painter;
    TMessage msg{WM_PAINT, 0, 0, 0};
    dialog->Dispatch(msg);
    dialog->impl().painter = nullptr;
  }
  void timerEvent(QTimerEvent* e) override {
    if (TDialog* dialog = owner()) DeliverTimer(*dialog, e->timerId());
  }
  void closeEvent(QCloseEvent* e) override {
    // The dialog object decides; the widget never closes by itself.
    e->ignore();
    if (TDialog* dialog = owner()) {
      TMessage msg{WM_CLOSE, 0, 0, 0};
      dialog->Dispatch(msg);
    }
  }
};

// A check box whose states are those of the platform: a click toggles
// between clear and checked, and any other state set by the program shows
// grey until the next click.
class CheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // The whole control takes the click, not only its box and text.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void nextCheckState() override {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    setTristate(false);
  }
};

// A button control: a group box, a check box or a push button, by the
// style's low four bits.
QWidget* MakeButton(const ControlTemplate& item, uint32_t kind, QWidget* parent) {
  const QString text = FromUtf8(item.text);
  if (kind == BS_GROUPBOX) return new QGroupBox(text, parent);
  if (kind == BS_AUTOCHECKBOX) return new CheckBox(text, parent);
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(true);
  button->setDefault(kind == BS_DEFPUSHBUTTON);
  // Qt makes a focused button the default for the time it has the focus;
  // the template's own choice is kept here.
  button->setProperty("zevro_default", kind == BS_DEFPUSHBUTTON);
  return button;
}

// A one-line edit field whose text the program sets; the validator keeps
// the length limit of EM_LIMITTEXT.
QWidget* MakeEdit(const ControlTemplate& item, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame((item.style & WS_BORDER) != 0);
  edit->setReadOnly((item.style & ES_READONLY) != 0);
  // A text that the program sets shows from its start.
  edit->setText(FromUtf8(item.text));
  edit->setCursorPosition(0);
  edit->setValidator(new EditValidator(edit));
  return edit;
}

// A static control: an icon, which sizes `rect` to the icon, or a plain text
// aligned by the style.
QWidget* MakeStatic(const ControlTemplate& item, uint32_t kind, QWidget* parent, TRect* rect) {
  auto* label = new QLabel(parent);
  if (kind == SS_ICON) {
    if (HICON icon = LoadIcon(item.text)) {
      label->setPixmap(QPixmap::fromImage(IconImage(*icon)));
      rect->right = rect->left + icon->width;
      rect->bottom = rect->top + icon->height;
    }
    return label;
  }
  label->setTextFormat(Qt::PlainText);
  label->setText(FromUtf8(item.text));
  Qt::Alignment h = kind == SS_CENTER  ? Qt::AlignHCenter
                    : kind == SS_RIGHT ? Qt::AlignRight
                                       : Qt::AlignLeft;
  label->setAlignment(h | Qt::AlignTop);
  return label;
}

// The control of a template item, placed in `parent` and bound to `owner`'s
// command dispatch.
QWidget* MakeControl(const ControlTemplate& item, QWidget* parent, const DialogBaseUnits& units,
                     TDialog* owner) {
  QWidget* control = nullptr;
  TRect rect = MapDialogRect(units, item.x, item.y, item.w, item.h);
  uint32_t kind = item.style & 0xF;
  switch (item.kind) {
    case ControlClass::kButton:
      control = MakeButton(item, kind, parent);
      break;
    case ControlClass::kEdit:
      control = MakeEdit(item, parent);
      break;
    case ControlClass::kStatic:
      control = MakeStatic(item, kind, parent, &rect);
      break;
  }
  ApplyCtl3d(control);
  control->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  // Texts and group boxes let the mouse through to what lies below them,
  // as the platform's statics and group boxes do.
  if (item.kind == ControlClass::kStatic ||
      (item.kind == ControlClass::kButton && kind == BS_GROUPBOX)) {
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  control->setProperty("zevro_id", item.id);
  bool focusable = item.kind != ControlClass::kStatic &&
                   !(item.kind == ControlClass::kButton && kind == BS_GROUPBOX);
  if (focusable) {
    control->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  } else {
    control->setFocusPolicy(Qt::NoFocus);
  }
  control->setEnabled((item.style & WS_DISABLED) == 0);
  control->setVisible((item.style & WS_VISIBLE) != 0);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    int id = item.id;
    QObject::connect(button, &QAbstractButton::clicked, parent, [owner, id] {
      if (owner->HasWindow()) owner->DispatchCommand(id);
    });
  }
  return control;
}

// Window classes registered so far, by name (case-blind); the first
// registration of a name stays.
struct RegisteredClass {
  std::string name;
  WNDCLASS attributes;
};

std::vector<RegisteredClass>& WindowClasses() {
  static auto* classes = new std::vector<RegisteredClass>;
  return *classes;
}

ExecDialogHook& Hook() {
  static auto* hook = new ExecDialogHook;
  return *hook;
}

}  // namespace

TDialog::TDialog(TWindow* parent, std::string_view template_name)
    : TWindow(parent), template_name_(template_name) {
  BindCommand(IDOK, &TDialog::Ok);
  BindCommand(IDCANCEL, &TDialog::Cancel);
  BindMessage(WM_CLOSE, &TDialog::WMClose);
}

TDialog::~TDialog() = default;

bool TDialog::Create() {
  if (HasWindow()) return false;
  template_ = FindDialogTemplate(template_name_);
  if (template_ == nullptr) return false;
  const DialogTemplate& t = *template_;
  QWidget* parent_widget = Parent() != nullptr ? WidgetOf(*Parent()) : nullptr;
  Qt::WindowFlags flags = IsTopLevelWindow() ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if (t.style & WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (IsTopLevelWindow() && (t.style & WS_MINIMIZEBOX)) flags |= Qt::WindowMinimizeButtonHint;
  if (IsTopLevelWindow() && (t.style & WS_MAXIMIZEBOX)) flags |= Qt::WindowMaximizeButtonHint;
  // A top-level window has no owner widget, so it shows in the task bar.
  auto* widget = new DialogWidget(IsTopLevelWindow() ? nullptr : parent_widget, flags);
  widget->setProperty("zevro_window", QVariant::fromValue(static_cast<void*>(this)));
  widget->setWindowTitle(FromUtf8(t.caption));
  widget->setFont(DialogFont());
  ApplyCtl3d(widget);
  if (HICON icon = ClassIcon()) widget->setWindowIcon(QIcon(QPixmap::fromImage(IconImage(*icon))));
  impl().widget = widget;
  impl().base_units = BaseUnitsOf(widget->font());
  const DialogBaseUnits& units = impl().base_units;
  TRect frame = MapDialogRect(units, t.x, t.y, t.w, t.h);
  widget->setFixedSize(frame.Width(), frame.Height());
  QPoint origin(frame.left, frame.top);
  if (parent_widget != nullptr) origin = parent_widget->mapToGlobal(origin);
  widget->move(origin);
  // The first control of the template lies on top, each later one below
  // those before it, so a control that comes after another and overlaps it
  // (the main window's group box) never covers it.
  for (const ControlTemplate& item : t.controls) {
    QWidget* control = MakeControl(item, widget, units, this);
    control->lower();
    impl().items.try_emplace(item.id, control);
  }
  SetupWindow();
  return true;
}

int TDialog::Execute() {
  auto* widget = static_cast<DialogWidget*>(WidgetOf(*this));
  if (widget == nullptr) return -1;
  modal_ = true;
  running_ = true;
  end_code_ = IDCANCEL;
  widget->setWindowModality(Qt::ApplicationModal);
  Show();
  if (const ExecDialogHook& hook = Hook()) {
    QTimer::singleShot(0, widget, [this, hook] {
      hook(*this);
      if (running_) EndDialog(kDialogLeftOpen);
    });
  }
  widget->exec();
  running_ = false;
  return end_code_;
}

void TDialog::EndDialog(int code) {
  if (!modal_) {
    Destroy();
    return;
  }
  if (!running_) return;
  running_ = false;
  end_code_ = code;
  if (auto* widget = static_cast<QDialog*>(WidgetOf(*this))) widget->done(code);
}

void TDialog::Ok(RTMessage) {
  if (modal_) {
    if (CanClose()) EndDialog(IDOK);
  } else {
    CloseWindow();
  }
}

void TDialog::Cancel(RTMessage) {
  if (modal_) {
    EndDialog(IDCANCEL);
  } else {
    CloseWindow();
  }
}

void TDialog::WMClose(RTMessage msg) {
  if (modal_) {
    Cancel(msg);
  } else {
    TWindow::WMClose(msg);
  }
}

void SetExecDialogHook(ExecDialogHook hook) { Hook() = std::move(hook); }

TDlgWindow::TDlgWindow(TWindow* parent, std::string_view template_name)
    : TDialog(parent, template_name) {}

std::string TDlgWindow::GetClassName() { return "TDlgWindow"; }

void TDlgWindow::GetWindowClass(WNDCLASS& window_class) { window_class = WNDCLASS{}; }

bool TDlgWindow::Create() {
  std::string name = GetClassName();
  auto& classes = WindowClasses();
  auto known = std::find_if(classes.begin(), classes.end(), [&](const RegisteredClass& c) {
    return EqualIgnoringAsciiCase(c.name, name);
  });
  if (known == classes.end()) {
    WNDCLASS attributes;
    GetWindowClass(attributes);
    classes.push_back({name, attributes});
    known = classes.end() - 1;
  }
  class_icon_ = known->attributes.hIcon;
  return TDialog::Create();
}

}  // namespace zevro
