// The device's word that an item has ended, which comes from a thread of its
// own: the main window runs the tick for it on the GUI thread, so the next
// item starts without waiting for the 1 s tick, and it stops listening when it goes.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "shell/windows/main_window.h"
#include "widgets/main_window_support.h"

namespace {

class MainWindowItemEndTest : public ::testing::Test {
 protected:
  MainWindowItemEndTest() {
    form->TickTimer()->stop();
    form->StripTimer()->stop();
    fake.player.StartDirectory = dir.path().toStdString();
    std::vector<ListEntry> rows(2);
    rows[0].SubItems[0] = "/m/a.mp3";
    rows[1].SubItems[0] = "/m/b.mp3";
    fake.player.Tracks.Append(std::move(rows));
  }

  QTemporaryDir dir;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>(fake.player, errors, launcher);
};

TEST_F(MainWindowItemEndTest, TheNextItemStartsOnTheGuiThreadAsSoonAsTheDeviceSaysTheEnd) {
  form->PlayButton()->click();  // REPRODUCIR
  form->OnTick();
  ASSERT_EQ(fake.engine->openedPath, "/m/a.mp3");
  ASSERT_TRUE(fake.engine->HasHandler()) << "the main window does not listen to the device";

  std::thread([this] { fake.engine->End(); }).join();
  EXPECT_EQ(fake.engine->openedPath, "/m/a.mp3") << "the tick ran in the device's thread";
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.engine->openedPath, "/m/b.mp3") << "the end did not start the next item";
  EXPECT_TRUE(fake.engine->playing);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MainWindowItemEndTest, AnEndSaidAsTheWindowGoesIsDropped) {
  form->PlayButton()->click();
  form->OnTick();
  std::thread([this] { fake.engine->End(); }).join();
  form.reset();
  EXPECT_FALSE(fake.engine->HasHandler()) << "the device still calls a window that is gone";
  QCoreApplication::processEvents();  // the queued tick went with the window
  EXPECT_EQ(fake.engine->openedPath, "/m/a.mp3");
}

}  // namespace
