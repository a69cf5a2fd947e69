// The caption of the front end's error messages: the failed program starts,
// the settings that do not pass, the clipboard text that is no URL.
#ifndef ZEVRO_FRONTEND_LOGIC_ERROR_CAPTION_H_
#define ZEVRO_FRONTEND_LOGIC_ERROR_CAPTION_H_

#include <string_view>

namespace zevro {

inline constexpr std::string_view kErrorCaption = "Foutje !";

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_LOGIC_ERROR_CAPTION_H_
