// Names and control ids of the front end's resources, shared by the
// templates and the code that drives them.
#ifndef ZEVRO_FRONTEND_RESOURCES_RESOURCE_IDS_H_
#define ZEVRO_FRONTEND_RESOURCES_RESOURCE_IDS_H_

#include <string_view>

namespace zevro {

// The one name of the application object, the main window's template and
// window class, and the icon.
inline constexpr std::string_view kCacheName = "CACHE";
inline constexpr std::string_view kAboutBoxTemplate = "ABOUTBOX";
inline constexpr std::string_view kConfigurationTemplate = "CONFIGURATION";
inline constexpr std::string_view kPleaseWaitTemplate = "PLEASEWAIT";
inline constexpr std::string_view kRemoveUrlTemplate = "REMOVEURL";

// Main window "CACHE". Control 1 ("&Einde") closes it.
inline constexpr int kStartScanButton = 101;
inline constexpr int kOpenSettingsButton = 102;
inline constexpr int kRemoveUrlButton = 103;
inline constexpr int kRunBrowserButton = 104;
inline constexpr int kRuleGroupBox = 105;
inline constexpr int kHelpButton = 201;
inline constexpr int kAboutButton = 202;

// Settings dialog "CONFIGURATION".
inline constexpr int kShowTypeBox = 301;
inline constexpr int kUrlKindBox = 302;  // never shown, never used
inline constexpr int kExtractTitleBox = 303;
inline constexpr int kShowLocalNameBox = 304;
inline constexpr int kCacheDirectoryEdit = 305;
inline constexpr int kResultDirectoryEdit = 306;
inline constexpr int kBrowserPathEdit = 307;

// Wait dialog "PLEASEWAIT".
inline constexpr int kWaitTitleText = 101;
inline constexpr int kWaitPleaseText = 102;
inline constexpr int kWaitDotsText = 103;

// Removal dialog "REMOVEURL".
inline constexpr int kRemoveUrlQuestionText = 102;
inline constexpr int kRemoveUrlEdit = 401;

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_RESOURCES_RESOURCE_IDS_H_
