// Test main for the GUI tests: one offscreen Qt application for the whole
// run, with the 3-D look on as in the programs.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/gui/ctl3d.h"

int main(int argc, char** argv) {
  // Also when the runner does not set it (test discovery at build time).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  zevro::Ctl3dRegister();
  zevro::Ctl3dAutoSubclass();
  int status = RUN_ALL_TESTS();
  zevro::Ctl3dUnregister();
  return status;
}
