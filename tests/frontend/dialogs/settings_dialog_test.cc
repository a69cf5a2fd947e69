// The settings dialog "CONFIGURATION", opened with "&Instellen" and driven
// through the layer: what it shows, its tests on "&Ok", its save and its
// cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "frontend/resources/resource_ids.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/dialog_items.h"
#include "scanner/run.h"
#include "tests/support/front_end_fixture.h"
#include "tests/support/template_expectations.h"

namespace zevro {
namespace {

using SettingsDialogTest = FrontEndTest;

// The three path fields in the order cache, result, browser. The tests fill this struct
// positionally, as in {good, good, ""}, so a change in the order of the members would send paths
// to the wrong edits without a compile error.
struct Fields {
  std::string cache, result, browser;
};

// Replaces the texts directly instead of typing them, so the 80-character limit on typing and
// pasting does not cut the paths of the temporary directory.
void Fill(TDialog& d, const Fields& f) {
  SetDlgItemText(d, kCacheDirectoryEdit, f.cache);
  SetDlgItemText(d, kResultDirectoryEdit, f.result);
  SetDlgItemText(d, kBrowserPathEdit, f.browser);
}

// Reads up to 200 characters from each field, enough to show a path beyond the 80-character typing
// limit.
Fields Shown(TDialog& d) {
  return {GetDlgItemText(d, kCacheDirectoryEdit, 200), GetDlgItemText(d, kResultDirectoryEdit, 200),
          GetDlgItemText(d, kBrowserPathEdit, 200)};
}

// Checks the dialog against its template: id, kind, text and place of each control. The table also
// gives the ids that other tests click by number: 1 is "&Ok" and 2 is "&Annuleren".
TEST_F(SettingsDialogTest, TemplateControls) {
  Start();
  DriveSettings([](TDialog& d) {
    EXPECT_EQ(WidgetOf(d)->windowTitle(), "Zevro - Instellen");
    const ControlExpectation kConfiguration[] = {
        {301, Kind::kCheck, "&Toon type", 22, 4, 70, 11, true},
        {302, Kind::kCheck, "Soort &URL", 22, 16, 70, 11, true, false, false},
        {303, Kind::kCheck, "&Verwerk Titel", 100, 4, 95, 11, true},
        {304, Kind::kCheck, "toon &lokale naam", 100, 16, 95, 11, true},
        {311, Kind::kText, "Cache map", 4, 36, 56, 8, false},
        {312, Kind::kText, "Uitslag map", 4, 52, 56, 8, false},
        {313, Kind::kText, "Draai Netscape", 4, 68, 56, 8, false},
        {1, Kind::kDefPush, "&Ok", 46, 84, 54, 16, true},
        {2, Kind::kPush, "&Annuleren", 114, 84, 54, 16, true},
    };
    ExpectControls(d, kConfiguration);
    DialogBaseUnits units = BaseUnitsOf(WidgetOf(d)->font());
    // The three path edits are checked apart from the table. They share their left edge at 65 and
    // their width of 135 dialog units, which PxX turns into pixels for the dialog's own font.
    for (int id : {305, 306, 307}) {
      QWidget* edit = GetDlgItem(d, id);
      ASSERT_NE(qobject_cast<QLineEdit*>(edit), nullptr);
      EXPECT_EQ(edit->x(), PxX(units, 65));
      EXPECT_EQ(edit->width(), PxX(units, 135));
    }
  });
}

// With no zevro.ini the cache and browser fields hold prompts, not paths, while the result field
// already holds a usable default, the program directory. The four check boxes start clear.
TEST_F(SettingsDialogTest, WithoutSettingsFileShowsPromptsAndProgramDirectory) {
  Start();
  DriveSettings([&](TDialog& d) {
    Fields f = Shown(d);
    EXPECT_EQ(f.cache, "Vul hier het pad van de cache in");
    EXPECT_EQ(f.result, dir_.dir());
    EXPECT_EQ(f.browser, "Vul hier het pad van NETSCAPE.EXE in");
    for (int id : {301, 302, 303, 304}) EXPECT_EQ(IsDlgButtonChecked(d, id), 0u) << id;
  });
}

TEST_F(SettingsDialogTest, TypingAndPastingStopAtEightyCharacters) {
  Start();
  DriveSettings([&](TDialog& d) {
    SetDlgItemText(d, kCacheDirectoryEdit, "");
    // The click gives the field the focus, which the typed characters need to arrive there.
    ASSERT_TRUE(ClickDlgItem(d, kCacheDirectoryEdit));
    TypeText(d, std::string(79, 'a'));
    TypeText(d, "bc");  // the "c" would make 81
    // The 79 letters and the "b" make exactly 80, so the "b" is the last character accepted and
    // the "c" is dropped.
    EXPECT_EQ(GetDlgItemText(d, kCacheDirectoryEdit), std::string(79, 'a') + "b");
    // A paste of 100 characters into the empty field keeps the first 80.
    SetDlgItemText(d, kBrowserPathEdit, "");
    ASSERT_TRUE(ClickDlgItem(d, kBrowserPathEdit));
    // One slash and 99 letters make the 100 characters. After the paste the slash and 79 letters
    // remain, so the cut falls at the end of the text and not at its start.
    SetClipboardText(std::string("/").append(99, 'p'));
    SendKey(d, 'V', kControlKey);
    EXPECT_EQ(GetDlgItemText(d, kBrowserPathEdit), std::string("/").append(79, 'p'));
    ClickDlgItem(d, 2);
  });
}

TEST_F(SettingsDialogTest, FieldsShowTheStartOfTheirTexts) {
  // "/cache/" is 7 characters and the 73 letters bring the path to 80, the longest text that can
  // be typed, so it is too wide for the field and could be shown scrolled.
  dir_.Write("zevro.ini", "[Zevro]\r\nCache Directory=/cache/" + std::string(73, 'c') + "\r\n");
  Start();
  DriveSettings([&](TDialog& d) {
    for (int id : {kCacheDirectoryEdit, kResultDirectoryEdit, kBrowserPathEdit}) {
      SCOPED_TRACE(id);
      auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(d, id));
      EXPECT_EQ(edit->cursorPosition(), 0);
      edit->grab();  // lays the text out as it is drawn
      EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 8)
          << "the field is scrolled away from the start of " << edit->text().toStdString();
    }
    // The file has no browser key, so this field still shows its prompt, also from its start.
    EXPECT_EQ(GetDlgItemText(d, kBrowserPathEdit), "Vul hier het pad van NETSCAPE.EXE in");
  });
}

TEST_F(SettingsDialogTest, LongDefaultResultDirectoryStaysWholeThroughOk) {
  // A program directory of more than 80 characters, without settings: the
  // field shows it whole, the probe tests it whole and the save keeps it.
  const std::string program = dir_.MakeDirectory(std::string(96 - dir_.dir().size(), 'p'));
  // The name is sized to whatever the temporary directory leaves: its path, a slash and 96 minus
  // its length in letters give 97 characters. These two checks stop the test if that sum no longer
  // falls in the range it is about.
  ASSERT_GT(program.size(), 80u);
  ASSERT_LT(program.size(), 115u);  // the location rule still names files there
  const std::string cache = dir_.MakeDirectory("cache");
  // The application is built here instead of through Start() because the module path must lie in
  // the long directory. The program directory, and with it the default result directory, follows
  // from that path.
  app_ = std::make_unique<TZevroApp>(argc_, argv_,
                                     FrontEndContext{&PosixEnv(), program + "/zevrowin"});
  ASSERT_TRUE(app_->InitInstance());
  TCacheWindow& window = *app_->cache_window();
  EXPECT_FALSE(DriveSettings([&](TDialog& d) {
    EXPECT_EQ(GetDlgItemText(d, kResultDirectoryEdit), program);
    SetDlgItemText(d, kCacheDirectoryEdit, cache);
    SetDlgItemText(d, kBrowserPathEdit, "");
    // Backspace works in a field longer than the limit, and typing does
    // not make it longer again.
    ASSERT_TRUE(ClickDlgItem(d, kResultDirectoryEdit));
    SendKey(d, VK_END);
    SendKey(d, VK_BACK);
    EXPECT_EQ(GetDlgItemText(d, kResultDirectoryEdit), program.substr(0, program.size() - 1));
    // After the backspace the field holds 96 characters, still over 80, so typing the removed
    // letter again has no effect.
    TypeText(d, program.substr(program.size() - 1));
    EXPECT_EQ(GetDlgItemText(d, kResultDirectoryEdit), program.substr(0, program.size() - 1));
    // Setting the text by program is not held to the limit, so this puts the whole path back
    // before the save.
    SetDlgItemText(d, kResultDirectoryEdit, program);
    ASSERT_TRUE(ClickDlgItem(d, 1));
  }));
  // The message after << is evaluated only when the check fails, that is when there is a box, so
  // boxes_[0] is not read from an empty list.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
  EXPECT_EQ(window.ResultDirectory(), program);
  // Read takes a path relative to the temporary directory, so that directory's path and the slash
  // after it are cut off.
  const std::optional<std::string> saved =
      dir_.Read(program.substr(dir_.dir().size() + 1) + "/zevro.ini");
  ASSERT_TRUE(saved.has_value());
  // The line breaks on both sides make this match the whole line; a path cut short or lengthened
  // would not be found.
  EXPECT_NE(saved->find("\r\nResult Directory=" + program + "\r\n"), std::string::npos) << *saved;
}

TEST_F(SettingsDialogTest, SaveCreatesTheFileWithExactlyTheKeys) {
  TCacheWindow& window = Start();
  std::string cache = dir_.MakeDirectory("cache");
  std::string result = dir_.MakeDirectory("result");
  EXPECT_FALSE(DriveSettings([&](TDialog& d) {
    // One cache path ends in two slashes and the result path in one. Both must be gone from the
    // file and from the window's paths below. The empty browser path is accepted without a
    // message.
    Fill(d, {cache + "//", result + "/", ""});
    ClickDlgItem(d, kShowTypeBox);
    ClickDlgItem(d, kShowLocalNameBox);
    ClickDlgItem(d, 1);
  }));
  EXPECT_TRUE(boxes_.empty());
  // The comparison covers the whole file: the section line, the order of the keys, the CR LF line
  // ends, the empty browser value and a 0 for the box that was not ticked.
  EXPECT_EQ(dir_.Read("zevro.ini"), "[Zevro]\r\nCache Directory=" + cache +
                                        "\r\nResult Directory=" + result +
                                        "\r\nRun Netscape=\r\nShow type=1\r\nExtract Title=0\r\n"
                                        "Show local name=1\r\n");
  EXPECT_TRUE(window.Configured());
  EXPECT_EQ(window.CacheDirectory(), cache);
  EXPECT_EQ(window.ResultDirectory(), result);
  EXPECT_EQ(window.BrowserPath(), "");
  // The save must also leave no file of this name behind in the cache directory.
  EXPECT_FALSE(std::filesystem::exists(cache + "/smurtz.iad"));
  // The next opening shows what was saved.
  DriveSettings([&](TDialog& d) {
    Fields f = Shown(d);
    EXPECT_EQ(f.cache, cache);
    EXPECT_EQ(f.result, result);
    EXPECT_EQ(IsDlgButtonChecked(d, kShowTypeBox), 1u);
    EXPECT_EQ(IsDlgButtonChecked(d, kExtractTitleBox), 0u);
    EXPECT_EQ(IsDlgButtonChecked(d, kShowLocalNameBox), 1u);
    ClickDlgItem(d, 2);
  });
}

TEST_F(SettingsDialogTest, PathsWithBlanksAtTheirEdgesReadBackWhole) {
  // Directories whose names end in a blank, each beside its twin without
  // it; a settings file read back trimmed would name the twin, and the
  // scan would write its report over the twin's.
  const std::string cache = dir_.MakeDirectory("cache ");
  const std::string result = dir_.MakeDirectory("out ");
  dir_.MakeDirectory("cache");
  dir_.MakeDirectory("out");
  Start();
  EXPECT_FALSE(DriveSettings([&](TDialog& d) {
    // The fields are cleared and then typed into, so the blank at the end has to survive the
    // keystrokes as well as the save and the reading back.
    SetDlgItemText(d, kCacheDirectoryEdit, "");
    ASSERT_TRUE(ClickDlgItem(d, kCacheDirectoryEdit));
    TypeText(d, cache);
    SetDlgItemText(d, kResultDirectoryEdit, "");
    ASSERT_TRUE(ClickDlgItem(d, kResultDirectoryEdit));
    TypeText(d, result);
    SetDlgItemText(d, kBrowserPathEdit, "");
    ASSERT_TRUE(ClickDlgItem(d, 1));
  }));
  EXPECT_TRUE(boxes_.empty());

  // Reads the saved file the way the scanner does, with a module path in the same program
  // directory. Front end and scanner must agree on the blanks, or the scan would use other
  // directories than the dialog showed.
  RunSetup setup;
  setup.env = &PosixEnv();
  setup.module_path = dir_.module_path();
  const ScannerSettings scanner = ReadScannerSettings(setup);
  EXPECT_EQ(scanner.cache_directory, cache);
  EXPECT_EQ(scanner.report.file, result + "/result.htm");
  // So does the front end at its next start.
  TCacheWindow& window = Start();
  EXPECT_EQ(window.CacheDirectory(), cache);
  EXPECT_EQ(window.ResultDirectory(), result);
}

TEST_F(SettingsDialogTest, DefaultWithALineBreakAddsNoLinesToTheFile) {
  // A program directory whose name holds a line break, beside the directory
  // named by its first line: the default result directory must not reach
  // the file as two lines, the first of which names that other directory.
  const std::string program = dir_.MakeDirectory("p\nq");
  dir_.MakeDirectory("p");
  const std::string cache = dir_.MakeDirectory("cache");
  app_ = std::make_unique<TZevroApp>(argc_, argv_,
                                     FrontEndContext{&PosixEnv(), program + "/zevrowin"});
  ASSERT_TRUE(app_->InitInstance());
  EXPECT_FALSE(DriveSettings([&](TDialog& d) {
    // The field shows the name with its line break, so the save starts from the real directory and
    // not from a shortened one.
    EXPECT_EQ(GetDlgItemText(d, kResultDirectoryEdit, 200), program);
    SetDlgItemText(d, kCacheDirectoryEdit, cache);
    SetDlgItemText(d, kBrowserPathEdit, "");
    ASSERT_TRUE(ClickDlgItem(d, 1));
  }));
  EXPECT_TRUE(boxes_.empty());
  RunSetup setup;
  setup.env = &PosixEnv();
  // The scanner is placed in the same program directory as the front end, so that both use the
  // same zevro.ini.
  setup.module_path = program + "/zevscan";
  const ScannerSettings scanner = ReadScannerSettings(setup);
  // The scanner must still arrive at the directory with the break in its name and not at its
  // neighbour "p".
  EXPECT_EQ(scanner.report.file, program + "/result.htm");
  const std::optional<std::string> saved = dir_.Read("p\nq/zevro.ini");
  ASSERT_TRUE(saved.has_value());
  // Written raw, the name would put a line starting with "q" in the file, which this search would
  // find.
  EXPECT_EQ(saved->find("\nq"), std::string::npos) << *saved;
}

TEST_F(SettingsDialogTest, SaveKeepsTheOtherLinesOfAnExistingFile) {
  // The section name and "Show Type" differ in case from what the program writes, and [Other] has
  // a key of the same name as one of ours. The save must match without regard to case and stay
  // inside its own section.
  dir_.Write("zevro.ini",
             "; mine\r\n[Other]\r\nCache Directory=/other\r\n\r\n[zevro]\r\nShow Type=0\r\n"
             "extra=keep\r\n\r\n[After]\r\nz=1\r\n");
  Start();
  std::string cache = dir_.MakeDirectory("cache");
  std::string browser = dir_.dir() + "/netscape";
  dir_.Write("netscape", "#!/bin/sh\n");
  // The browser field is accepted only for a file that can be run, so the script needs its execute
  // bits.
  chmod(browser.c_str(), 0755);
  EXPECT_FALSE(DriveSettings([&](TDialog& d) {
    Fill(d, {cache, cache, browser});
    ClickDlgItem(d, kShowTypeBox);
    ClickDlgItem(d, 1);
  }));
  EXPECT_TRUE(boxes_.empty());
  // "Show Type=0" is replaced where it stands and takes the program's spelling. The missing keys
  // follow "extra=keep", the section's last line, and come before the blank line that separates it
  // from [After].
  EXPECT_EQ(dir_.Read("zevro.ini"),
            "; mine\r\n[Other]\r\nCache Directory=/other\r\n\r\n[zevro]\r\nShow type=1\r\n"
            "extra=keep\r\nCache Directory=" +
                cache + "\r\nResult Directory=" + cache + "\r\nRun Netscape=" + browser +
                "\r\nExtract Title=0\r\nShow local name=0\r\n\r\n[After]\r\nz=1\r\n");
}

// Which fields are wrong, and the messages that "&Ok" must show, in order.
struct BadFieldsCase {
  const char* name;
  bool cache_ok, result_ok, browser_ok;
};

TEST_F(SettingsDialogTest, OkWithBadFieldsShowsTheirMessagesAndStaysOpen) {
  const BadFieldsCase cases[] = {
      {"all three", false, false, false},
      {"cache", false, true, true},
      {"result", true, false, true},
      {"browser", true, true, false},
  };
  TCacheWindow& window = Start();
  std::string good_dir = dir_.MakeDirectory("good");
  // This file exists but has no execute bit. It gets the same "Bestand niet gevonden" message as a
  // missing browser would suggest.
  dir_.Write("not_runnable", "data");
  chmod((dir_.path() / "not_runnable").c_str(), 0644);
  for (const BadFieldsCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    // The bad cache path keeps its final slash, to show that the message and the field give the
    // text as typed; a successful save drops such a slash.
    Fields f{c.cache_ok ? good_dir : dir_.dir() + "/no/cache/",
             c.result_ok ? good_dir : dir_.dir() + "/no/result",
             c.browser_ok ? "" : dir_.dir() + "/not_runnable"};
    // One message is expected for each wrong field, in the order cache, result, browser. The case
    // with three wrong fields expects three boxes, so the checks must go on after the first
    // failure.
    std::vector<std::string> expected;
    if (!c.cache_ok) expected.push_back("Map niet gevonden:\r" + f.cache);
    if (!c.result_ok) expected.push_back("Map niet gevonden:\r" + f.result);
    if (!c.browser_ok) expected.push_back("Bestand niet gevonden:\r" + f.browser);
    // Kept to compare the owner of the boxes after the dialog has been driven. Only the address is
    // used there, so the dialog need not exist any more.
    TDialog* dialog = nullptr;
    bool left_open = DriveSettings([&](TDialog& d) {
      dialog = &d;
      Fill(d, f);
      ClickDlgItem(d, 1);
      // The fields keep what was typed.
      Fields after = Shown(d);
      EXPECT_EQ(after.cache, f.cache);
      EXPECT_EQ(after.browser, f.browser);
    });
    EXPECT_TRUE(left_open);
    // Must be an ASSERT: the loop below indexes boxes_ by the size of the expected list.
    ASSERT_EQ(boxes_.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(boxes_[i].text, expected[i]);
      EXPECT_EQ(boxes_[i].caption, "Foutje !");
      EXPECT_EQ(boxes_[i].type, MB_OK | MB_ICONHAND);
      EXPECT_EQ(boxes_[i].owner, dialog);
    }
    // A refused "&Ok" writes no file and leaves the window's paths alone, so the next case starts
    // from the same state.
    EXPECT_FALSE(dir_.Read("zevro.ini").has_value());
    EXPECT_FALSE(window.Configured());
    EXPECT_EQ(window.CacheDirectory(), "Vul hier het pad van de cache in");
  }
}

TEST_F(SettingsDialogTest, CancellingChangesNothing) {
  const std::string kFile = "[Zevro]\r\nCache Directory=/c\r\nShow type=1\r\n";
  struct Case {
    const char* name;
    std::function<void(TDialog&)> cancel;
  };
  const Case cases[] = {
      {"&Annuleren", [](TDialog& d) { ClickDlgItem(d, 2); }},
      {"Escape", [](TDialog& d) { SendKey(d, VK_ESCAPE); }},
      {"close box", [](TDialog& d) { SendCloseBox(d); }},
  };
  dir_.Write("zevro.ini", kFile);
  TCacheWindow& window = Start();
  std::string good = dir_.MakeDirectory("good");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool left_open = DriveSettings([&](TDialog& d) {
      // The new values are valid and differ from the file, so a cancel that saved after all would
      // succeed and show up in the checks below.
      Fill(d, {good, good, ""});
      ClickDlgItem(d, kShowTypeBox);
      c.cancel(d);
    });
    EXPECT_FALSE(left_open);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(dir_.Read("zevro.ini"), kFile);
    // The cache path is the one from the file. The file names no result directory, so that one
    // remains the program directory.
    EXPECT_EQ(window.CacheDirectory(), "/c");
    EXPECT_EQ(window.ResultDirectory(), dir_.dir());
  }
}

TEST_F(SettingsDialogTest, CheckBoxesComeFromTheFileEachTime) {
  dir_.Write("zevro.ini", "[Zevro]\r\nCache Directory=/c\r\nShow type=1\r\nShow local name=1\r\n");
  TCacheWindow& window = Start();
  DriveSettings([](TDialog& d) {
    EXPECT_EQ(IsDlgButtonChecked(d, kShowTypeBox), 1u);
    EXPECT_EQ(IsDlgButtonChecked(d, kExtractTitleBox), 0u);
    EXPECT_EQ(IsDlgButtonChecked(d, kShowLocalNameBox), 1u);
  });
  // Changed by hand while the program runs: the options follow the file,
  // the paths stay those read at start-up.
  dir_.Write("zevro.ini",
             "[Zevro]\r\nCache Directory=/changed\r\nShow type=0\r\nExtract Title=2\r\n");
  // The file still names "/c" and then "/changed", neither made by this test, so the save needs a
  // real directory in the fields.
  std::string good = dir_.MakeDirectory("good");
  DriveSettings([&](TDialog& d) {
    EXPECT_EQ(IsDlgButtonChecked(d, kShowTypeBox), 0u);
    EXPECT_EQ(IsDlgButtonChecked(d, kExtractTitleBox), 2u);  // shown grey
    EXPECT_EQ(IsDlgButtonChecked(d, kShowLocalNameBox), 0u);
    EXPECT_EQ(Shown(d).cache, "/c");
    // Saved untouched, the grey box writes nothing for its key.
    Fill(d, {good, good, ""});
    ClickDlgItem(d, 1);
  });
  EXPECT_TRUE(window.Configured());
  // The existing keys keep their places, and "Extract Title=2" stays because the grey box wrote
  // nothing. The absent keys are added at the end, with "Show local name=0" for the box that was
  // clear.
  EXPECT_EQ(dir_.Read("zevro.ini"), "[Zevro]\r\nCache Directory=" + good +
                                        "\r\nShow type=0\r\nExtract Title=2\r\nResult Directory=" +
                                        good + "\r\nRun Netscape=\r\nShow local name=0\r\n");
}

TEST_F(SettingsDialogTest, EnterSavesThroughTheDefaultButton) {
  TCacheWindow& window = Start();
  std::string good = dir_.MakeDirectory("good");
  EXPECT_FALSE(DriveSettings([&](TDialog& d) {
    Fill(d, {good, good, ""});
    // The focus is on an edit field and not on "&Ok", so Return can save only by way of the
    // dialog's default button.
    GetDlgItem(d, kBrowserPathEdit)->setFocus();
    SendKey(d, VK_RETURN);
  }));
  EXPECT_TRUE(window.Configured());
  EXPECT_TRUE(dir_.Read("zevro.ini").has_value());
}

}  // namespace
}  // namespace zevro
