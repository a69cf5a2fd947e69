/*
 * Turns the code of a failed program start into a message text and box type. Codes 8 and 16 are
 * settled first, because their outcome depends on the context; the rest are looked up in a table
 * shared by both contexts. A code with no row, such as 4 or 32, yields nullopt.
 */
#include "frontend/logic/launch_error.h"

#include <cstdint>
#include <optional>

#include "platform/message_box_type.h"

namespace zevro {
namespace {

// An OK button with the stop icon, or with the information icon.
constexpr unsigned kStopType = MB_OK | MB_ICONHAND;
constexpr unsigned kInformationType = MB_OK | MB_ICONINFORMATION;

// The messages common to both contexts. Code 0 says "foutje 1".
struct CommonMessage {
  uint16_t code;
  // Views a string literal, which lives as long as the program, so the text may be handed out
  // without a copy.
  std::string_view text;
};
// clang-format off
constexpr CommonMessage kCommonMessages[] = {
    {0, "foutje 1"},   {2, "Bestand is er niet !"}, {3, "Toegangspad onbekend !"},
    {5, "foutje 5"},   {6, "foutje 6"},             {10, "foutje 10"},
    {11, "foutje 11"}, {12, "foutje 12"},           {13, "foutje 13"},
    {14, "foutje 14"}, {15, "foutje 15"},           {19, "foutje 19"},
    {20, "foutje 20"}, {21, "foutje 21"},
};
// clang-format on

constexpr uint16_t kOutOfMemoryCode = 8;
constexpr uint16_t kSecondInstanceCode = 16;

}  // namespace

std::optional<LaunchMessage> LaunchErrorMessage(uint16_t code, LaunchContext context) {
  bool browser = context == LaunchContext::kBrowser;
  if (code == kOutOfMemoryCode) {
    return LaunchMessage{browser ? "Onvoldoende geheugen om Netscape te draaien."
                                 : "Geheugen ontoereikend voor het onderzoek",
                         kStopType};
  }
  if (code == kSecondInstanceCode) {
    // For the scan, code 16 is silent.
    if (!browser) return std::nullopt;
    return LaunchMessage{"Netscape is al in de lucht.", kInformationType};
  }
  // Code 2, for example, gives "Bestand is er niet !" with the stop icon in either context.
  for (const CommonMessage& row : kCommonMessages) {
    if (row.code == code) return LaunchMessage{row.text, kStopType};
  }
  return std::nullopt;
}

}  // namespace zevro
