// "&Wis URL" end to end: a cache built here is scanned by the built zevscan
// in a temporary program directory, then the front end runs in-process on
// that directory, the URL goes onto the clipboard, button 103 is pressed and
// the confirmation dialog is answered through the layer's hooks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/dialogs/remove_url_dialog.h"
#include "frontend/dialogs/zevro_app.h"
#include "frontend/resources/resource_ids.h"
#include "platform/gui/application.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_bridge.h"
#include "tests/support/fault_env.h"
#include "tests/support/gui_input.h"
#include "tests/support/program_dir.h"
#include "tests/support/template_expectations.h"
#include "tools/cachegen/cache_builder.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;
using cachegen::CacheIndexWriter;
using cachegen::Record;

const std::string kPage = "<title>Bewaard</title>" + std::string(100, ' ');

// The real file system, with every open, read and deletion of the front end
// logged, and for each deletion whether the removal dialog was still up.
class WatchingEnv final : public FaultEnv {
 public:
  WatchingEnv() : FaultEnv(PosixEnv()) {}
  bool Delete(const std::string& path) override {
    dialog_up_at_delete.push_back(dialog != nullptr && dialog->IsRunning());
    return FaultEnv::Delete(path);
  }
  TDialog* dialog = nullptr;
  std::vector<bool> dialog_up_at_delete;
};

// The dialog's answers.
void AnswerJa(TDialog& d) { EXPECT_TRUE(ClickDlgItem(d, IDOK)); }
void AnswerEnter(TDialog& d) { SendKey(d, VK_RETURN); }
void AnswerNee(TDialog& d) { EXPECT_TRUE(ClickDlgItem(d, IDCANCEL)); }
void AnswerEscape(TDialog& d) { SendKey(d, VK_ESCAPE); }
void AnswerCloseBox(TDialog& d) { SendCloseBox(d); }

class RemoveUrlTest : public testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHook([this](const MessageBoxRecord& box) {
      boxes_.push_back(box);
      return IDOK;
    });
  }
  void TearDown() override {
    app_.reset();
    SetMessageBoxHook({});
    SetExecDialogHook({});
  }

  fs::path Cache(const std::string& name) const { return dir_.cache_dir() / name; }
  fs::path IndexFile() const { return dir_.program_dir() / "zevro.dat"; }
  static bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
  }

  // Writes a cache index of `head` and then `records` between filler, the
  // cached file of every record whose local name is a bare name, and the
  // settings file naming the cache; then runs zevscan on it.
  void Scan(const std::vector<Record>& records, const std::string& head = "") {
    CacheIndexWriter writer(5);
    writer.AddRaw(head);
    writer.AddFiller(30);
    for (const Record& record : records) {
      writer.AddRecord(record, 3);
      writer.AddFiller(40);
      if (record.local_name.find('/') == std::string::npos) {
        WriteFile(Cache(record.local_name), kPage);
      }
    }
    writer.AddFiller(300);  // filler after the last record, as a used index has
    WriteFile(Cache("fat.db"), writer.bytes());
    WriteFile(dir_.program_dir() / "zevro.ini",
              "[Zevro]\r\nCache Directory=" + dir_.cache_dir().string() + "\r\n");
    ASSERT_EQ(dir_.Run(""), 0) << dir_.stderr_text();
    ASSERT_TRUE(Exists(IndexFile()));
  }

  // The front end on the program directory, with its main window set up.
  TCacheWindow& Start() {
    app_ = std::make_unique<TZevroApp>(
        argc_, argv_, FrontEndContext{&env_, (dir_.program_dir() / "zevrowin").string()});
    EXPECT_TRUE(app_->InitInstance());
    return *app_->cache_window();
  }

  // What one press of "&Wis URL" led to.
  struct Press {
    int dialogs = 0;                           // removal dialogs opened
    std::string shown;                         // the text of control 401, UTF-8
    bool left_open = false;                    // the dialog was still up after the answer
    std::vector<std::string> file_operations;  // the front end's, during the press
  };

  // Puts `text` (UTF-8) on the clipboard, or clears it for nullopt, presses
  // "&Wis URL" and hands the dialog, if one opens, to `answer`.
  Press PressRemoveUrl(const std::optional<std::string>& text,
                       const std::function<void(TDialog&)>& answer = AnswerJa) {
    if (text) {
      EXPECT_TRUE(SetClipboardText(*text));
    } else {
      QGuiApplication::clipboard()->clear();
    }
    Press press;
    SetExecDialogHook([&](TDialog& dialog) {
      ++press.dialogs;
      EXPECT_EQ(dialog.TemplateName(), "REMOVEURL");
      press.shown = GetDlgItemText(dialog, kRemoveUrlEdit, 1000);
      env_.dialog = &dialog;
      answer(dialog);
      env_.dialog = nullptr;
      press.left_open = dialog.IsRunning();
    });
    const size_t logged = env_.log().size();
    EXPECT_TRUE(ClickDlgItem(*app_->main_window(), kRemoveUrlButton));
    SetExecDialogHook({});
    press.file_operations.assign(env_.log().begin() + static_cast<std::ptrdiff_t>(logged),
                                 env_.log().end());
    return press;
  }

  TempProgramDir dir_{ZEVSCAN_PATH};
  WatchingEnv env_;
  int argc_ = 1;
  char name_[10] = "zevrowin";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TZevroApp> app_;
  std::vector<MessageBoxRecord> boxes_;
};

TEST_F(RemoveUrlTest, UrlCopiedInLowerCaseRemovesItsFileAndASecondRemovalFailsSilently) {
  Scan({{"M0AAAAAA.HTM", "text/html", {}, "http://Example.ORG/Page1"},
        {"M0BBBBBB.HTM", "text/html", {}, "http://example.org/page2"},
        {"M0CCCCCC.HTM", "", {}, "http://example.org/page3"}});
  Start();

  const Press first = PressRemoveUrl("http://example.org/page1");
  EXPECT_EQ(first.dialogs, 1);
  EXPECT_FALSE(first.left_open);
  EXPECT_FALSE(Exists(Cache("M0AAAAAA.HTM")));
  EXPECT_TRUE(Exists(Cache("M0BBBBBB.HTM")));
  EXPECT_TRUE(Exists(Cache("M0CCCCCC.HTM")));
  // The dialog went away only after the deletion.
  EXPECT_EQ(env_.dialog_up_at_delete, std::vector<bool>{true});

  // The index file still holds the line: the same file is deleted again,
  // which fails, and nobody is told.
  const Press second = PressRemoveUrl("http://example.org/page1");
  EXPECT_EQ(second.dialogs, 1);
  EXPECT_EQ(std::count(second.file_operations.begin(), second.file_operations.end(),
                       "delete " + Cache("M0AAAAAA.HTM").string()),
            1);
  EXPECT_TRUE(Exists(Cache("M0BBBBBB.HTM")));
  EXPECT_TRUE(Exists(Cache("M0CCCCCC.HTM")));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(Exists(Cache("fat.db")));
  EXPECT_TRUE(Exists(IndexFile()));
}

// A cached file that is there but may not be deleted is told, in a box over
// the dialog; one that is gone already is not. (A directory under the name
// stands for a file the user may not delete: root may delete any file.)
TEST_F(RemoveUrlTest, CachedFileThatMayNotBeDeletedIsToldInABox) {
  Scan({{"M0GONE00.HTM", "text/html", {}, "http://example.org/gone"},
        {"M0STAYS0.HTM", "text/html", {}, "http://example.org/stays"}});
  fs::remove(Cache("M0GONE00.HTM"));
  fs::remove(Cache("M0STAYS0.HTM"));
  fs::create_directory(Cache("M0STAYS0.HTM"));
  Start();

  PressRemoveUrl("http://example.org/gone");
  EXPECT_TRUE(boxes_.empty());

  TDialog* dialog = nullptr;
  const Press press = PressRemoveUrl("http://example.org/stays", [&](TDialog& d) {
    dialog = &d;
    AnswerJa(d);
  });
  EXPECT_FALSE(press.left_open);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "Bestand kan niet worden verwijderd:\r" + Cache("M0STAYS0.HTM").string());
  EXPECT_EQ(boxes_[0].caption, "Foutje !");
  EXPECT_EQ(boxes_[0].type, 0x10u);
  EXPECT_EQ(boxes_[0].owner, dialog);
  EXPECT_TRUE(Exists(Cache("M0STAYS0.HTM")));
}

TEST_F(RemoveUrlTest, JaAndEnterRemoveWhileNeeEscapeAndCloseBoxTouchNothing) {
  struct Case {
    const char* answer_name;
    void (*answer)(TDialog&);
    bool removes;
  };
  const Case cases[] = {
      {"Nee", AnswerNee, false},
      {"Escape", AnswerEscape, false},
      {"close box", AnswerCloseBox, false},
      {"Ja", AnswerJa, true},
      {"Enter", AnswerEnter, true},
  };
  std::vector<Record> records;
  for (size_t i = 0; i < std::size(cases); ++i) {
    records.push_back({"M0ANSW0" + std::to_string(i) + ".HTM",
                       "text/html",
                       {},
                       "http://example.org/answer" + std::to_string(i)});
  }
  Scan(records);
  Start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.answer_name);
    env_.dialog_up_at_delete.clear();
    const Press press = PressRemoveUrl("http://example.org/answer" + std::to_string(i), c.answer);
    EXPECT_EQ(press.dialogs, 1);
    EXPECT_FALSE(press.left_open);
    EXPECT_EQ(Exists(Cache(records[i].local_name)), !c.removes);
    if (c.removes) {
      EXPECT_EQ(env_.dialog_up_at_delete, std::vector<bool>{true});
    } else {
      // Nothing searched, read or deleted.
      EXPECT_EQ(press.file_operations, std::vector<std::string>{});
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Exists(Cache(records[i].local_name)), !cases[i].removes) << i;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RemoveUrlTest, DialogShowsTheTextAsCopied) {
  // Stored with its é in Windows-1252; copied with another case.
  Scan({{"M0CAFE00.HTM", "text/html", {}, "http://example.org/caf\xE9"}});
  TCacheWindow& window = Start();
  const Press press = PressRemoveUrl("http://Example.org/Caf\xC3\xA9", [&](TDialog& d) {
    QWidget* widget = WidgetOf(d);
    EXPECT_EQ(widget->windowTitle(), "Wis URL");
    EXPECT_EQ(widget->parentWidget(), WidgetOf(window));
    const DialogBaseUnits units = BaseUnitsOf(widget->font());
    EXPECT_EQ(widget->size(), QSize(233 * units.width / 4, 46 * units.height / 8));
    const ControlExpectation kRemoveUrl[] = {
        {1, Kind::kDefPush, "Ja", 69, 30, 44, 14, true},
        {2, Kind::kPush, "Nee", 119, 30, 44, 14, true},
        {102, Kind::kText, "Deze URL uit de cache weghalen ?", 2, 4, 193, 11, false},
        {401, Kind::kEdit, "http://Example.org/Caf\xC3\xA9", 2, 14, 228, 12, true},
    };
    ExpectControls(d, kRemoveUrl);
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(d, kRemoveUrlEdit));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    AnswerJa(d);
  });
  EXPECT_EQ(press.shown, "http://Example.org/Caf\xC3\xA9");
  EXPECT_FALSE(Exists(Cache("M0CAFE00.HTM")));
}

TEST_F(RemoveUrlTest, FirstByteOfTheCacheIndexIsNeverSearched) {
  // The URL also stands, without a record, at the very start of the cache
  // index, and a line of the index file carries that place (position 1).
  Scan({{"M0LATER0.HTM", "text/html", {}, "http://first.example/"}},
       std::string("http://first.example/\0", 22));
  WriteFile(Cache("M0FIRST0.HTM"), kPage);
  WriteFile(IndexFile(), "1 M0FIRST0.HTM\r\n" + ReadFile(IndexFile()));
  Start();
  PressRemoveUrl("http://first.example/");
  EXPECT_TRUE(Exists(Cache("M0FIRST0.HTM")));
  EXPECT_FALSE(Exists(Cache("M0LATER0.HTM")));  // the search went on from the second byte
}

TEST_F(RemoveUrlTest, PrefixOfALongerStoredUrlDeletesOnlyAWholeStoredUrl) {
  Scan({{"M0LONGER.HTM", "text/html", {}, "http://example.org/page10"},
        {"M0SHORT0.HTM", "text/html", {}, "http://example.org/page1"}});
  Start();
  // Only the beginning of both stored URLs: nothing is deleted.
  PressRemoveUrl("http://example.org/page");
  EXPECT_TRUE(Exists(Cache("M0LONGER.HTM")));
  EXPECT_TRUE(Exists(Cache("M0SHORT0.HTM")));
  // The beginning of the longer one, which comes first, and the whole of the
  // shorter one: the shorter one's file goes.
  PressRemoveUrl("http://example.org/page1");
  EXPECT_TRUE(Exists(Cache("M0LONGER.HTM")));
  EXPECT_FALSE(Exists(Cache("M0SHORT0.HTM")));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RemoveUrlTest, CacheIndexChangedAfterTheScanDeletesNothing) {
  Scan({{"M0AAAAAA.HTM", "text/html", {}, "http://example.org/page1"}});
  fs::last_write_time(Cache("fat.db"), fs::last_write_time(IndexFile()) + std::chrono::seconds(10));
  Start();
  const Press press = PressRemoveUrl("http://example.org/page1");
  EXPECT_EQ(press.dialogs, 1);
  EXPECT_TRUE(Exists(Cache("M0AAAAAA.HTM")));
  EXPECT_TRUE(boxes_.empty());
}

// An index file whose time stamp passes but which the cache index does not
// bear out: the names of two lines swapped, and the last line torn inside
// its name, where a file of the torn name exists.
TEST_F(RemoveUrlTest, IndexFileThatTheCacheIndexDoesNotBearOutDeletesNothing) {
  Scan({{"M0AAAAAA.HTM", "text/html", {}, "http://example.org/page1"},
        {"M0BBBBBB.HTM", "text/html", {}, "http://example.org/page2"},
        {"M0CCCCCC.HTM", "text/html", {}, "http://example.org/page3"}});
  std::string lines = ReadFile(IndexFile());
  const size_t a = lines.find("M0AAAAAA.HTM");
  const size_t b = lines.find("M0BBBBBB.HTM");
  lines.replace(a, 12, "M0BBBBBB.HTM");
  lines.replace(b, 12, "M0AAAAAA.HTM");
  WriteFile(IndexFile(), lines.substr(0, lines.rfind("CCCCC.HTM")));
  WriteFile(Cache("M0C"), kPage);
  Start();
  for (const char* url : {"http://example.org/page1", "http://example.org/page3"}) {
    EXPECT_EQ(PressRemoveUrl(url).dialogs, 1) << url;
  }
  for (const char* name : {"M0AAAAAA.HTM", "M0BBBBBB.HTM", "M0CCCCCC.HTM", "M0C"}) {
    EXPECT_TRUE(Exists(Cache(name))) << name;
  }
  EXPECT_TRUE(env_.dialog_up_at_delete.empty());  // no deletion was even tried
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RemoveUrlTest, LocalNameThatTheScanTookFromAUrlDeletesNothing) {
  // The scanner takes the name inside page1's URL for page2's, so its line
  // for page2 names page3's cached file.
  Scan({{"M0AAAAAA.HTM", "text/html", {}, "http://example.org/M0CCCCCC.HTM"},
        {"M0BBBBBB.HTM", "text/html", {}, "http://example.org/page2"},
        {"M0CCCCCC.HTM", "text/html", {}, "http://example.org/page3"}});
  const std::string lines = ReadFile(IndexFile());
  ASSERT_EQ(lines.find(" M0BBBBBB.HTM"), std::string::npos) << lines;
  Start();
  EXPECT_EQ(PressRemoveUrl("http://example.org/page2").dialogs, 1);
  for (const char* name : {"M0AAAAAA.HTM", "M0BBBBBB.HTM", "M0CCCCCC.HTM"}) {
    EXPECT_TRUE(Exists(Cache(name))) << name;
  }
  EXPECT_TRUE(env_.dialog_up_at_delete.empty());
  // The page that owns the name is removed as ever.
  EXPECT_EQ(PressRemoveUrl("http://example.org/page3").dialogs, 1);
  EXPECT_FALSE(Exists(Cache("M0CCCCCC.HTM")));
  EXPECT_TRUE(Exists(Cache("M0AAAAAA.HTM")));
  EXPECT_TRUE(Exists(Cache("M0BBBBBB.HTM")));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RemoveUrlTest, LocalNameThatIsNoPlainFileNameDeletesNothing) {
  // One name leads out of the cache directory through a directory "M0" in
  // it; the other is a file there whose name DOS could not hold.
  const fs::path outside = dir_.root() / "outside" / "M0ABC.HTM";
  fs::create_directories(outside.parent_path());
  fs::create_directories(Cache("M0"));
  WriteFile(outside, kPage);
  Scan({{"M0/../../outside/M0ABC.HTM", "text/html", {}, "http://example.org/escape"},
        {"M0|PIPE.HTM", "text/html", {}, "http://example.org/pipe"}});
  const std::string lines = ReadFile(IndexFile());
  ASSERT_NE(lines.find(" M0/../../outside/M0ABC.HTM\r\n"), std::string::npos) << lines;
  ASSERT_NE(lines.find(" M0|PIPE.HTM\r\n"), std::string::npos) << lines;
  Start();
  for (const char* url : {"http://example.org/escape", "http://example.org/pipe"}) {
    EXPECT_EQ(PressRemoveUrl(url).dialogs, 1) << url;
  }
  EXPECT_TRUE(Exists(outside));
  EXPECT_TRUE(Exists(Cache("M0|PIPE.HTM")));
  EXPECT_TRUE(env_.dialog_up_at_delete.empty());  // no deletion was even tried
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RemoveUrlTest, TextThatIsNoUrlIsRefusedWithTheMessageAndNoDialog) {
  Scan({{"M0AAAAAA.HTM", "text/html", {}, "http://example.org/page1"}});
  TCacheWindow& window = Start();
  const std::string euro = "\xE2\x82\xAC";  // one character of the code page, three bytes
  std::string euros;
  for (int i = 0; i < 141; ++i) euros += euro;
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool refused;
  };
  const Case cases[] = {
      {"no text", std::nullopt, true},
      {"empty", "", true},
      {"leading space", " http://example.org/page1", true},
      {"https", "https://example.org/page1", true},
      {"161 characters", "http://example.org/" + std::string(142, 'a'), true},
      {"outside Windows-1252", "http://example.org/\xE6\xBC\xA2", true},
      {"160 characters", "http://example.org/" + euros, false},
      {"upper case", "HTTP://EXAMPLE.ORG/PAGE2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    const Press press = PressRemoveUrl(c.text, AnswerNee);
    EXPECT_EQ(press.dialogs, c.refused ? 0 : 1);
    EXPECT_EQ(press.file_operations, std::vector<std::string>{});
    if (c.refused) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, "Kopieer alsjeblieft een URL naar het Klembord.");
      EXPECT_EQ(boxes_[0].caption, "Foutje !");
      EXPECT_EQ(boxes_[0].type, 0x40u);
      EXPECT_EQ(boxes_[0].owner, &window);
    } else {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(press.shown, *c.text);
    }
  }
  EXPECT_TRUE(Exists(Cache("M0AAAAAA.HTM")));
}

// The dialog's end codes, with the dialog run on its own.
TEST_F(RemoveUrlTest, DialogEndsWithOneForJaAndTwoOtherwise) {
  Scan({{"M0AAAAAA.HTM", "text/html", {}, "http://example.org/page1"}});
  TCacheWindow& window = Start();
  struct Case {
    void (*answer)(TDialog&);
    int code;
  };
  for (const Case& c : {Case{AnswerJa, 1}, Case{AnswerEnter, 1}, Case{AnswerNee, 2},
                        Case{AnswerEscape, 2}, Case{AnswerCloseBox, 2}}) {
    RemoveUrlState state;
    state.clipboard_text = "http://example.org/nowhere";
    state.url_to_remove = "HTTP://EXAMPLE.ORG/NOWHERE";
    SetExecDialogHook([&](TDialog& d) { c.answer(d); });
    EXPECT_EQ(window.GetApplication()->ExecDialog(
                  new TRemoveUrlDialog(&window, kRemoveUrlTemplate, state)),
              c.code);
    SetExecDialogHook({});
  }
  EXPECT_TRUE(Exists(Cache("M0AAAAAA.HTM")));
}

}  // namespace
}  // namespace zevro
