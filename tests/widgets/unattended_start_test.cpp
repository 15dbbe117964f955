// --reproducir: REPRODUCIR pressed by the player itself, once, right after the
// one-time load of the saved lists; nothing happens with an empty track list.
// With levelling on, the first track plays at the gain niveles.dat keeps for it.
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>

#include "levelling/core/leveller.h"
#include "levelling/core/loudness_cache.h"
#include "playback/core/scheduler.h"
#include "shell/windows/main_window.h"
#include "support/hang_fs.h"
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
  form.OnStripTick();
  EXPECT_EQ(form.Schedule().Playing(), 0) << "not before the lists are loaded";

  fake.player.Lifecycle.WindowsMade();
  form.OnStripTick();
  EXPECT_EQ(fake.player.Tracks.RowCount(), 2u);
  // Once the opening hours have been read, on a thread of their own.
  EXPECT_TRUE(QTest::qWaitFor([this] { return form.Schedule().Playing() != 0; }, 5000));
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

// The first start of a run whose niveles.dat holds the track's measurement
// (-8 LUFS: -8 dB), with a leveller made as the program makes it (measuring
// once the load has said levelling is on). Its meter would give another
// gain, and counts the files it is asked to measure.
TEST(UnattendedLevelledStartTest, TheFirstTrackPlaysAtItsKeptGain) {
  struct Case {
    const char* name;
    bool levellingOn;
    bool deadShare;  // the track is on a share that stops answering after the record was kept
    double gainDb;   // of the first start
    bool waits;      // the press comes after the load's tick, not in it (the opening hours are read first)
  };
  const Case cases[] = {
      {"kept measurement", true, false, -8.0, true},
      {"levelling off", false, false, 0.0, true},
      // The look at the file never comes back: the press goes ahead, after
      // MainWindow::KeptLevelsBound, unlevelled.
      {"track on a dead share", true, true, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    if (c.deadShare && !HangFs::Available(&why)) {  // a machine without FUSE
      std::printf("%s: skipped (%s)\n", c.name, why.c_str());
      continue;
    }
    QTemporaryDir dir, media;
    std::ofstream(media.filePath("tema.wav").toStdString(), std::ios::binary) << "RIFF";
    std::unique_ptr<HangFs> share;
    if (c.deadShare) {
      share = std::make_unique<HangFs>(media.path().toStdString());
      ASSERT_TRUE(share->ok()) << share->error();
    }
    const std::string track = share ? share->Path("tema.wav") : media.filePath("tema.wav").toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(track.c_str(), &info), 0);
    const FileStamp stamp{static_cast<std::uint64_t>(info.st_size),
                          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    const std::string folder = dir.path().toStdString();
    WriteLoudnessCache(folder, {{track, stamp, LoudnessMeasurement{-8, -0.5}}});
    std::ofstream(folder + "/config.ini", std::ios::binary) << "1\r\n1\r\n1\r\n2\r\n1\r\n0\r\n";
    std::ofstream(folder + "/lista_1.dat", std::ios::binary) << "\r\n" << track << "\r\n";
    if (!c.levellingOn) std::ofstream(folder + "/volumen.ini", std::ios::binary) << "0\r\n3\r\n";
    if (share) {
      ASSERT_TRUE(share->Die());
    }

    FakePlayer fake;
    fake.engine->tags[track] = FakeMediaEngine::Untagged();  // the fake engine reads no file
    auto measured = std::make_shared<std::atomic<int>>(0);
    Leveller::Options options;
    options.measuring = false;
    options.lowPriority = false;
    fake.player.Levelling = std::make_unique<Leveller>(
        fake.player.Tracks, fake.player.Announcements, folder,
        [measured](const std::string&, std::atomic<std::uint64_t>& progress) {
          ++*measured;
          ++progress;
          return MeterOutcome{LoudnessMeasurement{-30, -20}, {}};
        },
        options);
    RecordingErrors errors;
    RecordingLauncher launcher;
    {
      MainWindow form{fake.player, errors, launcher};
      fake.player.StartDirectory = folder;
      form.TickTimer()->stop();
      form.StripTimer()->stop();
      form.SetPlayWhenLoaded(true);
      fake.player.Lifecycle.WindowsMade();
      form.OnStripTick();
      EXPECT_EQ(form.Schedule().Playing() == 0, c.waits);
      EXPECT_TRUE(QTest::qWaitFor([&form] { return form.Schedule().Playing() != 0; }, 10000));
      EXPECT_EQ(fake.engine->current.path, track);
      EXPECT_NEAR(fake.engine->current.gain, DbToFactor(c.gainDb), 1e-6);
      EXPECT_EQ(*measured, 0) << "the kept measurement is taken, not made again";
      form.OnStopClicked();
    }
    EXPECT_TRUE(errors.texts.empty());
    // The leveller (its thread in the dead share's look left to it) goes
    // before the share, and the share before the folders.
    fake.player.Levelling.reset();
    share.reset();
  }
}

}  // namespace
