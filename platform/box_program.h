// MessageBox for a program that links no GUI library: the box is shown by a
// small program of ours installed beside it (zevmsgbox), which is started
// for the one box and waited for. So the GUI library is loaded only when a
// box is needed, and a program without it still works.
#ifndef ZEVRO_PLATFORM_BOX_PROGRAM_H_
#define ZEVRO_PLATFORM_BOX_PROGRAM_H_

#include <string>
#include <string_view>

namespace zevro {

// Starts `program` with the caption, the text and the type (in decimal) as
// its three arguments, and waits until it ends. Its standard error is
// discarded: the caller writes the box's text there itself, and where no
// display is to be had the box program would write it a second time. True
// when it ended with status 0 (the box was shown and dismissed, or could not
// be shown for want of a display); false when the program is missing,
// cannot be started, ends with another status or is killed.
bool ShowBoxThroughProgram(const std::string& program, std::string_view text,
                           std::string_view caption, unsigned type);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_BOX_PROGRAM_H_
