// The dialog templates of the front end, control by control in template
// order; places and sizes are dialog units.
#include "frontend/resources/resources.h"
#include "platform/gui/dialog_template.h"
#include "shared/credits.h"

namespace zevro {
namespace {

constexpr ControlClass kButton = ControlClass::kButton;
constexpr ControlClass kEdit = ControlClass::kEdit;
constexpr ControlClass kStatic = ControlClass::kStatic;

// Makes a control show along with its dialog. kUrlKindBox has to stay hidden, so its row spells
// out WS_CHILD without WS_VISIBLE instead of building on this.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPushButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The button that Enter presses, so a dialog gives this style to one button at most.
constexpr uint32_t kDefPushButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr uint32_t kCheckBox = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr uint32_t kLeftText = kChild | WS_GROUP | SS_LEFT;
// ES_AUTOHSCROLL lets a path run on past the visible width; without it typing stops at the edge.
constexpr uint32_t kPathEdit = kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr uint32_t kModalDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// clang-format off
constexpr ControlTemplate kCacheControls[] = {
    {kStartScanButton, kButton, "&Begin onderzoek", 22, 6, 60, 14, kPushButton},
    {kRunBrowserButton, kButton, "Draai &Netscape", 88, 6, 60, 14, kPushButton},
    {kOpenSettingsButton, kButton, "&Instellen", 22, 26, 60, 14, kPushButton},
    {kRemoveUrlButton, kButton, "&Wis URL", 88, 26, 60, 14, kPushButton},
    {kHelpButton, kButton, "&Help", 4, 52, 44, 14, kPushButton},
    {1, kButton, "&Einde", 54, 52, 44, 14, kPushButton},
    {kAboutButton, kButton, "&About...", 104, 52, 44, 14, kPushButton},
    // Reaches past the left, right and bottom edges: only its top line
    // shows, a rule between the upper buttons and the lower row.
    {kRuleGroupBox, kButton, "", -4, 42, 162, 32, kChild | BS_GROUPBOX},
};

// The size is tied to the rule above: that box spans -4 to 158 across and 42 to 74 down, just past
// this 153 by 72 area. A larger window would bring its other edges into view.
constexpr DialogTemplate kCache{
    kCacheName, "Cache", "Zevro 1.0", 20, 20, 153, 72,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, kCacheControls,
};

// The about box's credits: one name for the makers and one for the
// translators, as in the report's head.
constexpr std::string_view kCopyrightText = "Copyright 1996 Zevro-team";
constexpr std::string_view kMakersEmailText = "Email: zevro@example.org";
constexpr std::string_view kTranslationText = "Vertaling: Zevro-vertaalteam";
// The credits are written out as whole literals, so these checks stop the build when a name or
// address in shared/credits.h changes without them. Only the endings are compared; the words in
// front are free.
static_assert(kCopyrightText.ends_with(kMakersName) && kMakersEmailText.ends_with(kMakersAddress));
static_assert(kTranslationText.ends_with(kTranslatorsName));

// Ids count within one dialog only: 101 is the icon here but the start button in the main window.
// The two texts with id -1 share it, so they cannot be told apart by id. For the SS_ICON control
// the text is the name of the icon to draw, not words to show.
constexpr ControlTemplate kAboutControls[] = {
    {102, kStatic, "Zevro 1.0 (December 96) ", 30, 10, 124, 8, kLeftText},
    {103, kStatic, kCopyrightText, 30, 18, 124, 8, kLeftText},
    {105, kStatic, kMakersEmailText, 30, 38, 124, 9, kLeftText},
    {1, kButton, "Ok", 55, 76, 50, 14, kPushButton},
    {101, kStatic, kCacheName, 8, 12, 16, 16, kChild | SS_ICON},
    {-1, kStatic, kTranslationText, 30, 54, 126, 8, kLeftText},
    {-1, kStatic, kTranslatorsAddress, 64, 62, 92, 8, kLeftText},
};

constexpr DialogTemplate kAboutBox{
    kAboutBoxTemplate, "", "Zevro 1.0", 10, 16, 161, 95, kModalDialog, kAboutControls,
};

// Each label sits 2 units below the top of its edit (36 beside 34, 52 beside 50, 68 beside 66),
// which lines up their text; move both together.
constexpr ControlTemplate kConfigurationControls[] = {
    {kShowTypeBox, kButton, "&Toon type", 22, 4, 70, 11, kCheckBox},
    {kUrlKindBox, kButton, "Soort &URL", 22, 16, 70, 11,
     WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_AUTOCHECKBOX},
    {kExtractTitleBox, kButton, "&Verwerk Titel", 100, 4, 95, 11, kCheckBox},
    {kShowLocalNameBox, kButton, "toon &lokale naam", 100, 16, 95, 11, kCheckBox},
    {kCacheDirectoryEdit, kEdit, "", 65, 34, 135, 12, kPathEdit},
    {kResultDirectoryEdit, kEdit, "", 65, 50, 135, 12, kPathEdit},
    {kBrowserPathEdit, kEdit, "", 65, 66, 135, 12, kPathEdit},
    {311, kStatic, "Cache map", 4, 36, 56, 8, kLeftText},
    {312, kStatic, "Uitslag map", 4, 52, 56, 8, kLeftText},
    {313, kStatic, "Draai Netscape", 4, 68, 56, 8, kLeftText},
    {1, kButton, "&Ok", 46, 84, 54, 16, kDefPushButton},
    {2, kButton, "&Annuleren", 114, 84, 54, 16, kPushButton},
};

constexpr DialogTemplate kConfiguration{
    kConfigurationTemplate, "", "Zevro - Instellen", 9, 20, 204, 105, kModalDialog,
    kConfigurationControls,
};

// The words are right-aligned and end at -2 + 94 = 92, and the dots start left-aligned at 93. The
// two read as one line, and a longer row of dots grows to the right without shifting the words.
constexpr ControlTemplate kPleaseWaitControls[] = {
    {kWaitPleaseText, kStatic, "Even geduld graag", -2, 28, 94, 10, kChild | WS_GROUP | SS_RIGHT},
    {kWaitTitleText, kStatic, "\"Zevro\" onderzoekt de cache", 0, 12, 174, 10,
     kChild | WS_GROUP | SS_CENTER},
    {kWaitDotsText, kStatic, ".", 93, 28, 78, 10, kChild | WS_GROUP | SS_LEFT},
};

constexpr DialogTemplate kPleaseWait{
    kPleaseWaitTemplate, "", "Zevro 1.0", 18, 18, 172, 50, kModalDialog, kPleaseWaitControls,
};

// "Ja" is the default button, so Enter confirms the removal. ES_READONLY still lets the URL be
// selected and copied, but not edited.
constexpr ControlTemplate kRemoveUrlControls[] = {
    {1, kButton, "Ja", 69, 30, 44, 14, kDefPushButton},
    {2, kButton, "Nee", 119, 30, 44, 14, kPushButton},
    {kRemoveUrlQuestionText, kStatic, "Deze URL uit de cache weghalen ?", 2, 4, 193, 11, kLeftText},
    {kRemoveUrlEdit, kEdit, "", 2, 14, 228, 12, kChild | WS_BORDER | WS_TABSTOP | ES_READONLY},
};

constexpr DialogTemplate kRemoveUrl{
    kRemoveUrlTemplate, "", "Wis URL", 7, 19, 233, 46, kModalDialog, kRemoveUrlControls,
};
// clang-format on

}  // namespace

// A new template must be added to this list as well as defined above. The icon is needed by name
// too, for the about box.
void RegisterZevroResources() {
  for (const DialogTemplate* t :
       {&kCache, &kAboutBox, &kConfiguration, &kPleaseWait, &kRemoveUrl}) {
    RegisterDialogTemplate(*t);
  }
  RegisterIcon(CacheIcon());
}

}  // namespace zevro
