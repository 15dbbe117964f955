// Entry of the widget tests: one QApplication on the offscreen platform, run
// in a folder of its own, so that what a main window writes into its start
// folder (the proof-of-play log) never lands in the build tree.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  const QString before = QDir::currentPath();
  QTemporaryDir folder;
  if (folder.isValid()) QDir::setCurrent(folder.path());
  const int result = RUN_ALL_TESTS();
  QDir::setCurrent(before);
  return result;
}
