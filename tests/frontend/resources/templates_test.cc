// The five templates as a user meets them: every visible button and check
// box takes a mouse click at its centre, delivered to the dialog's window,
// and every label fits its control with room for the focus frame.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <string>
#include <vector>

#include "frontend/resources/resources.h"
#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/qt_bridge.h"
#include "scanner/report.h"
#include "tests/support/gui_input.h"

namespace zevro {
namespace {

constexpr std::string_view kTemplates[] = {kCacheName, kAboutBoxTemplate, kConfigurationTemplate,
                                           kPleaseWaitTemplate, kRemoveUrlTemplate};

// A dialog of any template that records the command of each of its
// controls instead of acting on it.
class RecordingDialog : public TDialog {
 public:
  RecordingDialog(std::string_view name, std::vector<int>* commands)
      : TDialog(nullptr, name), commands_(commands) {
    const DialogTemplate* t = FindDialogTemplate(name);
    for (const ControlTemplate& item : t->controls) BindCommand(item.id, &RecordingDialog::Record);
  }
  void Record(RTMessage msg) { commands_->push_back(static_cast<int>(msg.WParam)); }

 private:
  std::vector<int>* commands_;
};

class TemplatesInUseTest : public testing::Test {
 protected:
  void SetUp() override { RegisterZevroResources(); }
  void TearDown() override { SetExecDialogHook({}); }

  int argc_ = 1;
  char name_[10] = "zevrowin";
  char* argv_[2] = {name_, nullptr};
  TApplication app_{"CACHE", argc_, argv_};
};

TEST_F(TemplatesInUseTest, EveryVisibleButtonAndCheckBoxTakesTheMouseAtItsCentre) {
  int pressed = 0;
  for (std::string_view name : kTemplates) {
    SCOPED_TRACE(std::string(name));
    const DialogTemplate* t = FindDialogTemplate(name);
    ASSERT_NE(t, nullptr);
    for (const ControlTemplate& item : t->controls) {
      const bool visible_button = item.kind == ControlClass::kButton &&
                                  (item.style & 0xF) != BS_GROUPBOX &&
                                  (item.style & WS_VISIBLE) != 0;
      if (!visible_button) continue;
      SCOPED_TRACE("control " + std::to_string(item.id));
      std::vector<int> commands;
      bool hit = false;
      unsigned check_before = 0, check_after = 0;
      SetExecDialogHook([&](TDialog& d) {
        check_before = IsDlgButtonChecked(d, item.id);
        hit = ClickDlgItem(d, item.id);
        check_after = IsDlgButtonChecked(d, item.id);
        if (d.IsRunning()) d.EndDialog(IDCANCEL);
      });
      auto* dialog = new RecordingDialog(name, &commands);
      app_.ExecDialog(dialog);
      EXPECT_TRUE(hit) << "another control lies over its centre";
      EXPECT_EQ(commands, std::vector<int>{item.id});
      if ((item.style & 0xF) == BS_AUTOCHECKBOX) {
        EXPECT_NE(check_after, check_before) << "the click did not toggle the box";
      }
      ++pressed;
    }
  }
  // 7 in "CACHE", 1 in "ABOUTBOX", 5 in "CONFIGURATION", 2 in "REMOVEURL".
  EXPECT_EQ(pressed, 15);
}

// Room between a focus frame and the text it surrounds, on each side.
constexpr int kFocusGap = 1;

TEST_F(TemplatesInUseTest, EveryLabelFitsItsControlWithRoomForTheFocusFrame) {
  for (std::string_view name : kTemplates) {
    SCOPED_TRACE(std::string(name));
    std::vector<int> commands;
    RecordingDialog dialog(name, &commands);
    ASSERT_TRUE(dialog.Create());
    dialog.Show();
    for (const ControlTemplate& item : dialog.Template()->controls) {
      QWidget* control = GetDlgItem(dialog, item.id);
      if (control == nullptr || item.text.empty() || (item.style & 0xF) == SS_ICON) continue;
      if (item.kind == ControlClass::kEdit) continue;
      const QString text =
          QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
      SCOPED_TRACE(text.toStdString());
      const QFontMetrics metrics(control->font());
      const int text_width = metrics.size(Qt::TextShowMnemonic, text).width();
      QStyle* style = control->style();
      if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect contents = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        EXPECT_GE(contents.width(), text_width + 2 * (1 + kFocusGap))
            << "room " << contents.width();
      } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect focus = style->subElementRect(QStyle::SE_PushButtonFocusRect, &option, button);
        // The frame's lines lie inside `focus`; the text keeps clear of them.
        EXPECT_GE(focus.width(), text_width + 2 * (1 + kFocusGap)) << "frame " << focus.width();
      } else if (auto* label = qobject_cast<QLabel*>(control)) {
        EXPECT_GE(label->width(), text_width) << "label " << label->width();
      }
    }
    dialog.Destroy();
  }
}

// The about box and the report's head name the makers by one name and the
// translators by one name: the about box's names, as it shows them, stand
// in the report's credits.
TEST(TemplatesTest, TheAboutBoxAndTheReportNameTheSameMakersAndTranslators) {
  RegisterZevroResources();
  TDialog about(nullptr, kAboutBoxTemplate);
  ASSERT_TRUE(about.Create());
  auto text_of = [&](int id) {
    auto* label = qobject_cast<QLabel*>(GetDlgItem(about, id));
    return label == nullptr ? std::string() : label->text().toStdString();
  };
  const std::string copyright = text_of(103), translation = text_of(-1);
  about.Destroy();
  ASSERT_TRUE(copyright.starts_with("Copyright 1996 ")) << copyright;
  ASSERT_TRUE(translation.starts_with("Vertaling: ")) << translation;
  const std::string makers = copyright.substr(std::string("Copyright 1996 ").size());
  const std::string translators = translation.substr(std::string("Vertaling: ").size());

  struct Sink final : LineSink {
    std::string text;
    std::string& BeginLine() override { return text; }
    void EndLine() override {}
  } sink;
  ReportWriter(ReportOptions{}, sink, [](const ShortString&) {
    return ShortString();
  }).WriteReportHeader(LocalDate{5, 3, 1997});
  EXPECT_NE(sink.text.find("van het " + makers + " -->"), std::string::npos) << sink.text;
  EXPECT_NE(sink.text.find("<H3>Geschreven door het " + makers + ", "), std::string::npos);
  EXPECT_NE(sink.text.find("<H5>Vertaling: het " + translators + ", "), std::string::npos);
}

}  // namespace
}  // namespace zevro
