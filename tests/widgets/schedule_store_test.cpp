// programacion.csv in a run: read by the one-time load with the lists, saved
// alone in the background whenever a schedule changes, saved again by the
// close with the state files, and left as it was when it could not be read.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "shell/windows/main_window.h"
#include "widgets/main_window_support.h"

namespace {

const std::string Mark = "\xEF\xBB\xBF";
const std::string Header = std::string("archivo;desde;hasta;d\xC3\xAD") + "as;horas\r\n";

std::string ReadAll(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Runs the event loop until `path` holds `bytes`, five seconds at most.
bool WaitForContent(const QString& path, const std::string& bytes) {
  QElapsedTimer clock;
  clock.start();
  while (ReadAll(path) != bytes && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return ReadAll(path) == bytes;
}

AnnouncementSchedule Closing() {
  AnnouncementSchedule s;
  s.Ranges = {{20 * 60 + 50, 24 * 60}};
  return s;
}

class ScheduleStoreTest : public ::testing::Test {
 protected:
  ScheduleStoreTest() {
    form.TickTimer()->stop();
    form.StripTimer()->stop();
    fake.player.StartDirectory = dir.path().toStdString();
    form.SetQuitAction([this] { ++quits; });
  }
  void RunTheLoad() {
    fake.player.Lifecycle.WindowsMade();
    form.OnStripTick();
  }
  QString File() const { return dir.filePath("programacion.csv"); }

  QTemporaryDir dir;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
  int quits = 0;
};

TEST_F(ScheduleStoreTest, TheLoadReadsItAChangeSavesItAtOnceAndTheCloseKeepsWhatItCouldNotRead) {
  const std::string summer = "/s/verano.mp3;01/07/2027;31/08/2027;LMXJV;10:00-13:00";
  const std::string damaged = "/s/roto.mp3;31/02/2027;;;";
  WriteFile(File(), Mark + Header + summer + "\r\n" + damaged + "\r\n");
  WriteFile(dir.filePath("lista_2.dat"), "\r\n/s/verano.mp3\r\n\r\n/s/cierre.mp3\r\n");
  RunTheLoad();
  ASSERT_NE(fake.player.Schedules.Find("/s/verano.mp3"), nullptr);
  EXPECT_EQ(fake.player.Schedules.Find("/s/verano.mp3")->Ranges.size(), 1u);
  EXPECT_EQ(fake.player.Schedules.KeptLines(), std::vector<std::string>{damaged});

  // The scheduling window gives a row its schedule: saved at once, alone.
  fake.player.Schedules.Set("/s/cierre.mp3", Closing());
  const std::string changed =
      Mark + Header + summer + "\r\n/s/cierre.mp3;;;;20:50-24:00\r\n" + damaged + "\r\n";
  EXPECT_TRUE(WaitForContent(File(), changed)) << ReadAll(File());
  EXPECT_EQ(ReadAll(dir.filePath("lista_2.dat")), "\r\n/s/verano.mp3\r\n\r\n/s/cierre.mp3\r\n")
      << "a change of schedule saves no list";

  // A row taken out keeps its schedule in the file; the close writes it.
  fake.player.Announcements.RemoveRows({false, true});
  fake.player.Schedules.Set("/s/verano.mp3", AnnouncementSchedule{});
  form.show();
  form.CloseButton()->click();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(ReadAll(File()), Mark + Header + "/s/cierre.mp3;;;;20:50-24:00\r\n" + damaged + "\r\n");
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(ScheduleStoreTest, NothingIsWrittenBeforeTheLoadNorOverAFileThatCouldNotBeRead) {
  fake.player.Schedules.Set("/s/cierre.mp3", Closing());
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_FALSE(QFileInfo::exists(File())) << "before the load";

  ASSERT_TRUE(QDir(dir.path()).mkdir("programacion.csv"));
  RunTheLoad();
  fake.player.Schedules.Set("/s/otra.mp3", Closing());
  WriteFile(dir.filePath("lista_1.dat"), "\r\n/m/a.mp3\r\n");
  // A save that tried to write it would fail and ask: the question is closed
  // unanswered.
  BoxAnswerer answerer({});
  form.show();
  form.CloseButton()->click();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(answerer.seen.empty());
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_TRUE(QFileInfo(File()).isDir());
}

}  // namespace
