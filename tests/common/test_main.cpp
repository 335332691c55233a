#include <QApplication>
#include <gtest/gtest.h>

// Every test executable runs with a QApplication, so widgets, timers and queued events work.
int main(int argc, char **argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
