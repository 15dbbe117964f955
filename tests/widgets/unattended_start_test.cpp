// --reproducir: REPRODUCIR pressed by the player itself, once, right after the
// one-time load of the saved lists; nothing happens with an empty track list.
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>

#include "playback/core/scheduler.h"
#include "shell/main_window.h"
#include "widgets/main_window_support.h"

namespace {

// Runs the main window on lists written to a temporary folder, with ticks that come only when a
// test calls for them.
class UnattendedStartTest : public ::testing::Test {
 protected:
  UnattendedStartTest() {
    // Both timers are stopped so that no tick of their own can take the one-time load before the
    // test has written its files.
    form.TickTimer()->stop();
    form.StripTimer()->stop();
    // The window is already built at this point; the folder has only to be set before the load.
    fake.player.StartDirectory = dir.path().toStdString();
  }
  void Write(const char* name, const std::string& bytes) {
    // Binary mode keeps the line ends exactly as given.
    std::ofstream(dir.filePath(name).toStdString(), std::ios::binary) << bytes;
  }
  QTemporaryDir dir;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  // Declared last, because it is built from the members above and must be destroyed before them.
  MainWindow form{fake.player, errors, launcher};
};

TEST_F(UnattendedStartTest, PlayIsPressedOnceTheListsAreLoaded) {
  Write("config.ini", "1\r\n1\r\n1\r\n2\r\n1\r\n0\r\n");
  Write("lista_1.dat", "\r\n/m/a.mp3\r\n\r\n/m/b.mp3\r\n");
  form.SetPlayWhenLoaded(true);
  // This tick comes before the windows count as made, so it loads nothing, and the wish to play
  // must wait for a later one.
  form.OnStripTick();
  EXPECT_EQ(form.Schedule().Playing(), 0) << "not before the lists are loaded";

  fake.player.Lifecycle.WindowsMade();
  // One tick both loads the two tracks and presses play.
  form.OnStripTick();
  EXPECT_EQ(fake.player.Tracks.RowCount(), 2u);
  EXPECT_EQ(form.Schedule().Playing(), 1);
  EXPECT_FALSE(form.PlayButton()->isEnabled());
  EXPECT_TRUE(form.StopButton()->isEnabled());

  // Stopped by the user, it stays stopped: the press came once.
  form.OnStopClicked();
  form.OnStripTick();
  form.OnStripTick();
  EXPECT_EQ(form.Schedule().Playing(), 0);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(UnattendedStartTest, AnEmptyTrackListLeavesTheButtonsAsTheyWere) {
  // Only the second list is written, so the load runs but leaves no tracks to play.
  Write("lista_2.dat", "\r\n/l/a.wav\r\n");
  form.SetPlayWhenLoaded(true);
  fake.player.Lifecycle.WindowsMade();
  form.OnStripTick();
  EXPECT_EQ(form.Schedule().Playing(), 0);
  EXPECT_TRUE(form.PlayButton()->isEnabled());
  EXPECT_FALSE(form.StopButton()->isEnabled());
}

TEST_F(UnattendedStartTest, WithoutTheOptionTheLoadPlaysNothing) {
  Write("lista_1.dat", "\r\n/m/a.mp3\r\n");
  fake.player.Lifecycle.WindowsMade();
  form.OnStripTick();
  // The one row proves that the load did run, so the silence comes from the option not being set.
  EXPECT_EQ(fake.player.Tracks.RowCount(), 1u);
  EXPECT_EQ(form.Schedule().Playing(), 0);
}

}  // namespace
