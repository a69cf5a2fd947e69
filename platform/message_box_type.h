// The type values and answers of the platform's message box, without Qt, so
// that the logic that chooses a box (the scanner's, the front end's) names
// its buttons and icon. platform/gui/message_box.h shows the box.
#ifndef ZEVRO_PLATFORM_MESSAGE_BOX_TYPE_H_
#define ZEVRO_PLATFORM_MESSAGE_BOX_TYPE_H_

namespace zevro {

// Type values (combine one button set with one icon).
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_MESSAGE_BOX_TYPE_H_
