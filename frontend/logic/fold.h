// Case- and accent-blind folding of Windows-1252 text, used by the search of
// the cache index and by the check of a URL to remove.
//
// A byte folds in two steps: the ASCII letters a to z become A to Z, then
// the 31 accented letters of code page 437, at their Windows-1252 codes,
// become their plain capital:
//
//   A  C4 C5 E0 E1 E2 E4 E5      (Ä Å à á â ä å)
//   C  C7 E7                     (Ç ç)
//   E  C9 E8 E9 EA EB            (É è é ê ë)
//   I  EC ED EE EF               (ì í î ï)
//   N  D1 F1                     (Ñ ñ)
//   O  D6 F2 F3 F4 F6            (Ö ò ó ô ö)
//   U  DC F9 FA FB FC            (Ü ù ú û ü)
//   Y  FF                        (ÿ)
//
// Every other byte, the other accented letters of Windows-1252 among them
// (À Á Â Ã ã, È Ê Ë, Ø ø, Æ æ, ß, ...), is left as it is. Folding is
// idempotent.
#ifndef ZEVRO_FRONTEND_LOGIC_FOLD_H_
#define ZEVRO_FRONTEND_LOGIC_FOLD_H_

#include "shared/short_string.h"

namespace zevro {

// The folding of one byte.
unsigned char FoldChar(unsigned char c);

// A text of the same length with every character folded by FoldChar.
ShortString FoldText(const ShortString& text);

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_LOGIC_FOLD_H_
