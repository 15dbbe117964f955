// The opening hours as the main window follows them: read at start-up without
// the window waiting, an unattended start while the shop is closed held until
// it opens, a closing that stops what plays with its own end line, and a
// damaged horario.ini left as it is until the user changes the hours.
#include "shell/player/opening_hours_keeper.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "library/core/opening_hours_file.h"
#include "playback/core/scheduler.h"
#include "shell/process/background_save.h"
#include "shell/windows/main_window.h"
#include "widgets/main_window_support.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OpeningHoursKeeperTest : public ::testing::Test {
 protected:
  OpeningHoursKeeperTest() {
    form.TickTimer()->stop();
    form.StripTimer()->stop();
    fake.player.StartDirectory = dir.path().toStdString();
    fake.player.Log.SetFolder(fake.player.StartDirectory);
    Write("config.ini", "1\r\n1\r\n1\r\n2\r\n1\r\n0\r\n");
    Write("lista_1.dat", "\r\n/m/a.mp3\r\n\r\n/m/b.mp3\r\n");
  }
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(dir.filePath(name).toStdString(), std::ios::binary) << bytes;
  }
  void Load(bool unattended) {
    form.SetPlayWhenLoaded(unattended);
    fake.player.Lifecycle.WindowsMade();
    form.OnStripTick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return form.Hours().Known(); }, 5000));
    QCoreApplication::processEvents();
  }
  // Every day open all day, or closed all day, followed.
  void SetOpen(bool open) {
    fake.player.Hours.Follow = true;
    for (auto& day : fake.player.Hours.Days)
      day = open ? *ParseDayRanges("00:00-24:00") : std::vector<DayRange>{};
    form.Hours().HoursChanged();
    QCoreApplication::processEvents();
  }
  QTemporaryDir dir;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
};

TEST_F(OpeningHoursKeeperTest, AClosedShopHoldsTheUnattendedStartAndItsOpeningAndClosingDriveThePlayer) {
  Write("horario.ini", "1\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");  // followed, closed every day
  Load(true);
  EXPECT_TRUE(fake.player.Hours.Follow);
  EXPECT_EQ(form.Schedule().Playing(), 0) << "played while the shop is closed";
  // Checked again within the next minute of the clock, and no sooner.
  EXPECT_TRUE(form.Hours().CheckTimer()->isActive());
  EXPECT_LE(form.Hours().CheckTimer()->remainingTime(), 60100);

  SetOpen(true);
  ASSERT_EQ(form.Schedule().Playing(), 1) << "the opening did not start the held press";
  EXPECT_FALSE(form.PlayButton()->isEnabled());
  QCoreApplication::processEvents();
  SetOpen(false);
  EXPECT_EQ(form.Schedule().Playing(), 0) << "the closing did not stop the programme";
  EXPECT_TRUE(form.PlayButton()->isEnabled());
  EXPECT_FALSE(form.StopButton()->isEnabled());
  SetOpen(true);
  EXPECT_EQ(form.Schedule().Playing(), 1) << "what the closing stopped did not come back";

  // REPRODUCIR while closed plays; PARAR after it leaves the player stopped
  // at the next opening.
  SetOpen(false);
  ASSERT_EQ(form.Schedule().Playing(), 0);
  form.PlayButton()->click();
  EXPECT_EQ(form.Schedule().Playing(), 1) << "REPRODUCIR while closed did not play";
  SetOpen(false);
  EXPECT_EQ(form.Schedule().Playing(), 1) << "no closing came, yet it stopped";
  form.StopButton()->click();
  SetOpen(true);
  EXPECT_EQ(form.Schedule().Playing(), 0) << "the opening started what PARAR stopped";

  form.OnStopClicked();
  ASSERT_TRUE(fake.player.Log.WaitUntilWritten(std::chrono::seconds(10)));
  const QStringList logs = QDir(dir.path()).entryList({"registro-*.csv"});
  ASSERT_EQ(logs.size(), 1);
  const std::string log = Read(dir.filePath(logs[0]).toStdString());
  EXPECT_NE(log.find(";fuera de horario;"), std::string::npos) << log;
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(OpeningHoursKeeperTest, NotFollowedTheUnattendedStartPlaysAsEver) {
  Write("horario.ini", "0\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  Load(true);
  EXPECT_EQ(form.Schedule().Playing(), 1);
  EXPECT_FALSE(form.Hours().CheckTimer()->isActive()) << "the idle player wakes for hours it does not follow";
  form.OnStopClicked();
}

TEST_F(OpeningHoursKeeperTest, ADamagedFileIsSaidOnceAndLeftAsItIsUntilTheHoursChange) {
  const std::string damaged = "1\r\n10-14\r\n\r\n\r\n\r\n\r\n\r\n11:00-14:00\r\n";
  Write("horario.ini", damaged);
  testing::internal::CaptureStderr();
  Load(true);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("tandemia: horario.ini: la l\xC3\xADnea 2 (\"10-14\") no se entiende"),
            std::string::npos)
      << said;
  // Not followed: it plays whenever it is started.
  EXPECT_EQ(form.Schedule().Playing(), 1);
  form.OnStopClicked();
  const std::string path = dir.filePath("horario.ini").toStdString();
  ASSERT_EQ(form.Save(std::chrono::seconds(10)).kind, SaveOutcome::Kind::Saved);
  EXPECT_EQ(Read(path), damaged);

  // The user sets Monday again: from now on the file holds the hours.
  fake.player.Hours.Days[0] = *ParseDayRanges("10:00-14:00");
  form.Hours().HoursChanged();
  ASSERT_EQ(form.Save(std::chrono::seconds(10)).kind, SaveOutcome::Kind::Saved);
  EXPECT_EQ(Read(path), "0\r\n10:00-14:00\r\n\r\n\r\n\r\n\r\n\r\n11:00-14:00\r\n");
}

// Before the hours are read, a save leaves horario.ini as it is.
TEST_F(OpeningHoursKeeperTest, ASaveBeforeTheHoursAreReadLeavesTheirFile) {
  const std::string kept = "1\r\n10:00-14:00\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  Write("horario.ini", kept);
  fake.player.Lifecycle.WindowsMade();
  ASSERT_EQ(form.Save(std::chrono::seconds(10)).kind, SaveOutcome::Kind::Saved);
  EXPECT_EQ(Read(dir.filePath("horario.ini").toStdString()), kept);
}

}  // namespace
