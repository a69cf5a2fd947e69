// The three-dimensional look of dialog controls: grey button faces with
// light and dark edges. Ctl3dRegister switches it on for the process and
// Ctl3dAutoSubclass applies it to every dialog made afterwards;
// Ctl3dUnregister switches it off (call it once no dialog is left).
#ifndef ZEVRO_PLATFORM_GUI_CTL3D_H_
#define ZEVRO_PLATFORM_GUI_CTL3D_H_

namespace zevro {

bool Ctl3dRegister();
bool Ctl3dAutoSubclass();
bool Ctl3dUnregister();
// True between Ctl3dAutoSubclass and Ctl3dUnregister.
bool Ctl3dEnabled();

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_CTL3D_H_
