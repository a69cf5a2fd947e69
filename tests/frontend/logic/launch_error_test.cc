/*
 * Checks the message and box type given for a failed program start against a table written out
 * separately in the test. Expected turns a code and a context into the wanted answer, and the main
 * test compares it with LaunchErrorMessage for a range of codes and contexts. Having no message is
 * a result of its own, shown as an empty optional, and Describe puts both sides into words when
 * they differ.
 */
#include "frontend/logic/launch_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zevro {
namespace {

// The same code can carry different texts for the two contexts, or a text for only one of them,
// while the type is shared.
struct Row {
  const char* browser;  // nullptr: no message
  const char* scan;
  unsigned type;
};

// The launch-error table as written, row by row; codes not listed are silent.
const std::map<int, Row>& WrittenTable() {
  // Built on the first call and never deleted, so no destructor runs at program exit.
  static const auto* table = new std::map<int, Row>{
      {0, {"foutje 1", "foutje 1", 0x10}},
      {2, {"Bestand is er niet !", "Bestand is er niet !", 0x10}},
      {3, {"Toegangspad onbekend !", "Toegangspad onbekend !", 0x10}},
      {5, {"foutje 5", "foutje 5", 0x10}},
      {6, {"foutje 6", "foutje 6", 0x10}},
      {8,
       {"Onvoldoende geheugen om Netscape te draaien.", "Geheugen ontoereikend voor het onderzoek",
        0x10}},
      {10, {"foutje 10", "foutje 10", 0x10}},
      {11, {"foutje 11", "foutje 11", 0x10}},
      {12, {"foutje 12", "foutje 12", 0x10}},
      {13, {"foutje 13", "foutje 13", 0x10}},
      {14, {"foutje 14", "foutje 14", 0x10}},
      {15, {"foutje 15", "foutje 15", 0x10}},
      {16, {"Netscape is al in de lucht.", nullptr, 0x40}},
      {19, {"foutje 19", "foutje 19", 0x10}},
      {20, {"foutje 20", "foutje 20", 0x10}},
      {21, {"foutje 21", "foutje 21", 0x10}},
  };
  return *table;
}

// Silence has two causes: code 4 has no row at all, while code 16 has a row whose scan text is
// null and so speaks only for the browser.
std::optional<LaunchMessage> Expected(int code, bool browser) {
  auto row = WrittenTable().find(code);
  if (row == WrittenTable().end()) return std::nullopt;
  const char* text = browser ? row->second.browser : row->second.scan;
  if (text == nullptr) return std::nullopt;
  return LaunchMessage{text, row->second.type};
}

std::string Describe(const std::optional<LaunchMessage>& message) {
  if (!message) return "no message";
  return std::string("\"")
      .append(message->text)
      .append("\" type ")
      .append(std::to_string(message->type));
}

TEST(LaunchErrorMessageTest, EveryCodeInEveryContextFollowsTheTable) {
  // 1 is the browser; 2 the scan, and every other value reads as the scan.
  const int contexts[] = {1, 2, 0, 3, -1, 255, 32767, -32768};
  // The loop below casts plain numbers to the enum, so these two values must hold for `context ==
  // 1` to mean the browser.
  EXPECT_EQ(static_cast<int>(LaunchContext::kBrowser), 1);
  EXPECT_EQ(static_cast<int>(LaunchContext::kScan), 2);
  // Runs well past 21, the last code in the table, so the gaps and the codes beyond it are checked
  // for silence too.
  for (int code = 0; code <= 40; ++code) {
    for (int context : contexts) {
      std::optional<LaunchMessage> expected = Expected(code, context == 1);
      std::optional<LaunchMessage> actual =
          LaunchErrorMessage(static_cast<uint16_t>(code), static_cast<LaunchContext>(context));
      EXPECT_EQ(actual, expected) << "code " << code << " context " << context << ": got "
                                  << Describe(actual) << ", want " << Describe(expected);
    }
  }
  // Results of a start that worked, and the browser command's "not tried".
  for (int code : {255, 0x8000, 0xFFFF}) {
    EXPECT_EQ(LaunchErrorMessage(static_cast<uint16_t>(code), LaunchContext::kBrowser),
              std::nullopt);
    EXPECT_EQ(LaunchErrorMessage(static_cast<uint16_t>(code), LaunchContext::kScan), std::nullopt);
  }
}

}  // namespace
}  // namespace zevro
