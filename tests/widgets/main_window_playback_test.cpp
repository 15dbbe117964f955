// The main window's ticks: the 1 s timer's and the one the device asks for when an
// item has ended. Their errors reach the error box after they return, and a
// tick that stops playback leaves the buttons as Stop does.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "playback/core/media_engine.h"
#include "playback/core/scheduler.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"
#include "shell/windows/main_window.h"
#include "widgets/main_window_support.h"

namespace {

class MainWindowTicksTest : public ::testing::Test {
 protected:
  MainWindowTicksTest() {
    form.TickTimer()->stop();
    form.StripTimer()->stop();
    fake.player.StartDirectory = dir.path().toStdString();
  }

  void AddTracks(std::initializer_list<const char*> paths) {
    std::vector<ListEntry> rows;
    for (const char* path : paths) {
      ListEntry row;
      row.SubItems[0] = path;
      rows.push_back(row);
    }
    fake.player.Tracks.Append(std::move(rows));
  }

  QTemporaryDir dir;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
};

// A list of missing files is told once, file by file and then as a whole;
// playback goes on waiting for them, Stop still reachable.
TEST_F(MainWindowTicksTest, AListOfMissingFilesIsToldOnceAndPlaybackWaitsForThem) {
  AddTracks({"/m/a.mp3", "/m/b.mp3"});
  fake.engine->openFailures["/m/a.mp3"] = "No se encuentra a";
  fake.engine->openFailures["/m/b.mp3"] = "No se encuentra b";
  form.PlayButton()->click();
  for (int tick = 0; tick < 6; ++tick) {
    form.OnTick();
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(errors.texts.size(), 3u);
  EXPECT_EQ(errors.texts[0], "No se encuentra a");
  EXPECT_EQ(errors.texts[1], "No se encuentra b");
  EXPECT_EQ(errors.texts[2],
            "No se ha podido reproducir ningún tema de la lista. Se volverá a intentar cada minuto.");
  EXPECT_EQ(form.Schedule().Playing(), 1);
  EXPECT_FALSE(form.PlayButton()->isEnabled());
  EXPECT_TRUE(form.StopButton()->isEnabled());

  // Stop, then Play: the same, once more.
  form.StopButton()->click();
  form.PlayButton()->click();
  EXPECT_FALSE(form.PlayButton()->isEnabled());
  for (int tick = 0; tick < 6; ++tick) {
    form.OnTick();
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(errors.texts.size(), 6u);
  EXPECT_TRUE(form.StopButton()->isEnabled());
}

TEST_F(MainWindowTicksTest, AMixedListKeepsPlayingAndTheButtonsStay) {
  AddTracks({"/m/a.mp3", "/m/b.mp3"});
  fake.engine->openFailures["/m/a.mp3"] = "No se encuentra a";
  form.PlayButton()->click();
  for (int tick = 0; tick < 8; ++tick) {
    form.OnTick();
    QCoreApplication::processEvents();
    fake.engine->End();
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(errors.texts, std::vector<std::string>{"No se encuentra a"});
  EXPECT_EQ(form.Schedule().Playing(), 1);
  EXPECT_FALSE(form.PlayButton()->isEnabled());
  EXPECT_TRUE(form.StopButton()->isEnabled());
}

// The engine's events reach the window queued, and are handled on the GUI
// thread: an item's end starts the next one at once, and a failure of that
// start is reported as a tick's is, after it has returned.
TEST_F(MainWindowTicksTest, AnEndStartsTheNextItemAndItsFailureIsReportedLikeTheTimersTick) {
  AddTracks({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
  fake.engine->openFailures["/m/b.mp3"] = "No se encuentra b";
  form.PlayButton()->click();
  form.OnTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.engine->openedPath, "/m/a.mp3");
  // The end of an item left behind does nothing.
  EngineEvent stale;
  stale.kind = EngineEvent::Kind::Ended;
  stale.item = fake.engine->current.item - 1;
  form.OnEngineEvent(stale);
  EXPECT_EQ(fake.engine->openedPath, "/m/a.mp3");
  EXPECT_TRUE(fake.engine->playing);

  fake.engine->End();
  EXPECT_EQ(fake.engine->openedPath, "/m/a.mp3") << "handled before the event loop ran";
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(fake.engine->current.path, "/m/b.mp3") << "the end did not start the next item";
  EXPECT_EQ(errors.texts, std::vector<std::string>{"No se encuentra b"});
  form.OnTick();
  EXPECT_EQ(fake.engine->openedPath, "/m/c.mp3");
}

// The scheduler's events reach the proof-of-play log of the start folder, and
// a start that fails greys its row at once when its file has gone.
TEST_F(MainWindowTicksTest, StartsAndAFailedStartAreLoggedAndTheFailedRowGreys) {
  fake.player.Log.SetFolder(dir.path().toStdString());
  const std::string gone = dir.filePath("gone.mp3").toStdString();
  std::ofstream(gone) << "x";
  const std::string here = dir.filePath("here.mp3").toStdString();
  std::ofstream(here) << "x";
  AddTracks({here.c_str(), gone.c_str()});
  auto* model = static_cast<PlayListModel*>(form.TrackList()->model());
  ASSERT_TRUE(model->WaitForFileChecks(10000));
  ASSERT_FALSE(model->RowFileMissing(1));

  std::remove(gone.c_str());
  fake.engine->openFailures[gone] = "No se encuentra";
  form.PlayButton()->click();
  form.OnTick();
  QCoreApplication::processEvents();
  fake.engine->End();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(model->WaitForFileChecks(10000));
  EXPECT_TRUE(model->RowFileMissing(1));
  EXPECT_FALSE(model->RowFileMissing(0));
  form.StopButton()->click();

  ASSERT_TRUE(fake.player.Log.WaitUntilWritten(std::chrono::seconds(10)));
  const QStringList logs = QDir(dir.path()).entryList({"registro-*.csv"});
  ASSERT_EQ(logs.size(), 1);
  std::ifstream in(dir.filePath(logs[0]).toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> results;
  std::string line;
  // The result and the two end columns.
  while (std::getline(text, line)) {
    std::size_t at = 0;
    for (int field = 0; field < 6; ++field) at = line.find(';', at) + 1;
    results.push_back(line.substr(at));
  }
  ASSERT_EQ(results.size(), 5u) << text.str();
  EXPECT_EQ(results[1], "emitido;;\r");
  EXPECT_EQ(results[2], "fin;1;completo\r");
  EXPECT_EQ(results[3], "no se pudo abrir: No se encuentra;;\r");
  EXPECT_EQ(results[4], "parado;;\r") << "the item that sounded has had its end";
}

}  // namespace
