#include <QApplication>
#include <gtest/gtest.h>

// These tests need the program's windows on a real X display, so that keys typed through
// XTEST reach them as they reach any X client; without a display they skip.
int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
