// Who made Zevro and who translated it: one name for each, and their mail
// addresses, as the about box and the report's head give them.
#ifndef ZEVRO_SHARED_CREDITS_H_
#define ZEVRO_SHARED_CREDITS_H_

#include <string_view>

namespace zevro {

inline constexpr std::string_view kMakersName = "Zevro-team";
inline constexpr std::string_view kMakersAddress = "zevro@example.org";
inline constexpr std::string_view kTranslatorsName = "Zevro-vertaalteam";
inline constexpr std::string_view kTranslatorsAddress = "vertaling@example.org";

// Whether `text` names `name` (for checks at compile time of the texts that
// hold the names).
constexpr bool Names(std::string_view text, std::string_view name) {
  return text.find(name) != std::string_view::npos;
}

}  // namespace zevro

#endif  // ZEVRO_SHARED_CREDITS_H_
