// The main window's handlers over a fake device: Play and Stop with their
// buttons, the jump, the removal question, the help page, the one-time load
// gate, closing with its save, minimising, and the buttons that show the other
// windows.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <system_error>

#include "library/core/state_files.h"
#include "playback/ui/play_list_view.h"
#include "shell/boxes/error_box.h"
#include "shell/process/shutdown_signals.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_window.h"
#include "shell/windows/spin_edit.h"
#include "support/scheduler_test_access.h"
#include "widgets/main_window_support.h"

namespace {

// Binary mode keeps the carriage returns, which the byte-for-byte comparisons of saved files
// depend on. A file that cannot be opened reads as an empty string, the same as an empty file, so
// a wrong path shows up as a content mismatch and not as an error of its own.
std::string ReadAll(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// bytes are on disk before the caller goes on. An existing file is truncated first, which lets a
// loop put the same starting contents back.
void WriteFile(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Runs the one-time load as the first tick does once the three windows exist;
// no save writes before it.
void RunTheLoad(Player& player, MainWindow& form) {
  // This has to come before the tick: a strip tick that arrives while the windows are not yet
  // reported as made leaves the load pending, as the test of the load checks.
  player.Lifecycle.WindowsMade();
  form.OnStripTick();
}

// Common ground for the handler tests: a window over a fake player, with recorders in place of the
// error box and the launcher, and a temporary start folder. Tests call the tick handlers
// themselves and pump the event loop when a queued report has to arrive, so the order of events is
// fixed.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    // The handlers are driven by hand; the timers would tick the fake device.
    form.TickTimer()->stop();
    form.StripTimer()->stop();
    // The constructor body runs after the form member has been built, so this replaces whatever
    // start folder the window's creation left in the player. Loads, saves and the manual lookup
    // then work in the temporary folder.
    fake.player.StartDirectory = dir.path().toStdString();
    // Quitting is replaced by a counter, so a test can check that a close asked for the end
    // exactly once, or not at all, and still inspect the window afterwards.
    form.SetQuitAction([this] { ++quits; });
  }

  // Appends n rows whose paths count from 0 on each call. With n = 3 the rows are /m/0.mp3,
  // /m/1.mp3 and /m/2.mp3, so a row's original position can be read from its path after a removal.
  // Two lists filled this way hold equal paths and have to be told apart by their row counts.
  void AddRows(PlayList& list, int n) {
    std::vector<ListEntry> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Even rows get a time and odd rows a blank, so row 0 starts with a caption whose change or
      // clearing can be seen.
      rows[i].Caption = i % 2 ? " " : "01:00";
      rows[i].SubItems[0] = "/m/" + std::to_string(i) + ".mp3";
    }
    list.Append(std::move(rows));
  }

  // Replaces the current selection, adding the rows in the order given. A caller can therefore
  // select a lower row before a higher one, as in {4, 2}, to show that the order of selection does
  // not decide which row is used.
  void SelectRows(PlayListView* view, std::initializer_list<int> rows) {
    view->clearSelection();
    for (int r : rows)
      view->selectionModel()->select(view->model()->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Declaration order matters here: form holds on to the player, the recorders and the launcher,
  // so they are declared before it. They are then built earlier and destroyed later than the
  // window.
  QTemporaryDir dir;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
  int quits = 0;
};

// With no rows there is nothing to start: Play stays enabled, Stop stays disabled, the schedule
// stays at 0 and the engine is not called at all.
TEST_F(MainWindowTest, PlayWithAnEmptyListChangesNeitherButton) {
  form.PlayButton()->click();
  EXPECT_TRUE(form.PlayButton()->isEnabled());
  EXPECT_FALSE(form.StopButton()->isEnabled());
  EXPECT_EQ(form.Schedule().Playing(), 0);
  EXPECT_TRUE(fake.engine->calls.empty());
}

TEST_F(MainWindowTest, PlayAndStopSwapTheButtonsAndDriveTheEngine) {
  AddRows(fake.player.Tracks, 3);
  form.PlayButton()->click();
  EXPECT_EQ(form.Schedule().Playing(), 1);
  EXPECT_FALSE(form.PlayButton()->isEnabled());
  EXPECT_TRUE(form.StopButton()->isEnabled());
  // The first track starts at once, not at the next tick.
  EXPECT_EQ(fake.engine->calls, std::vector<std::string>{"Start=/m/0.mp3"});
  form.OnTick();
  EXPECT_EQ(fake.engine->calls, std::vector<std::string>{"Start=/m/0.mp3"});
  EXPECT_TRUE(fake.engine->playing);
  EXPECT_EQ(fake.engine->openedPath, "/m/0.mp3");
  QCoreApplication::processEvents();  // the engine's word that it plays
  EXPECT_EQ(fake.player.Tracks.Row(0).Caption, "00:01");

  fake.engine->ClearCalls();
  form.StopButton()->click();
  EXPECT_EQ(form.Schedule().Playing(), 0);
  EXPECT_TRUE(form.PlayButton()->isEnabled());
  EXPECT_FALSE(form.StopButton()->isEnabled());
  // The log reads where it stopped.
  EXPECT_EQ(fake.engine->calls, (std::vector<std::string>{"Position", "Stop"}));
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MainWindowTest, ATickWhoseFileFailsReportsTheDevicesText) {
  AddRows(fake.player.Tracks, 2);
  fake.engine->openFailures["/m/0.mp3"] = "El archivo no existe";
  form.PlayButton()->click();
  form.OnTick();
  EXPECT_TRUE(errors.texts.empty()) << "reported from inside the tick";
  QCoreApplication::processEvents();  // the engine's word, then the report
  QCoreApplication::processEvents();
  ASSERT_EQ(errors.texts.size(), 1u);
  // A substring is searched for because the report may carry more than the device's own text.
  EXPECT_NE(errors.texts[0].find("El archivo no existe"), std::string::npos);
  EXPECT_TRUE(form.StopButton()->isEnabled()) << "Stop stays reachable";
}

// This one uses the real ErrorBox and leaves the tick timer running, because the point is that
// ticks still arrive inside the box's nested event loop. The first row fails to open and raises
// the box; the second must start before the box is answered.
TEST(MainWindowErrorBoxTest, PlaybackGoesOnWhileATicksErrorIsOnScreen) {
  FakePlayer fake;
  ErrorBox errors;
  RecordingLauncher launcher;
  MainWindow form(fake.player, errors, launcher);
  form.StripTimer()->stop();
  // A short interval gives many ticks within the three seconds the callback is ready to wait.
  form.TickTimer()->setInterval(20);
  std::vector<ListEntry> rows(2);
  rows[0].SubItems[0] = "/m/falta.mp3";
  rows[1].SubItems[0] = "/m/bien.mp3";
  fake.player.Tracks.Append(std::move(rows));
  fake.engine->openFailures["/m/falta.mp3"] = "No se encuentra el archivo";

  bool nextStartedUnderTheBox = false;
  BoxAnswerer answerer({"Aceptar"}, [&](QMessageBox*) {
    QElapsedTimer waited;
    waited.start();
    // The callback runs while the box is open, so it has to pump events itself for the timer to
    // fire. The time limit turns a stalled player into a failed expectation instead of a hang.
    while (fake.engine->openedPath != "/m/bien.mp3" && waited.elapsed() < 3000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    nextStartedUnderTheBox = fake.engine->openedPath == "/m/bien.mp3";
  });
  form.PlayButton()->click();
  QElapsedTimer waited;
  waited.start();
  while (answerer.seen.empty() && waited.elapsed() < 5000) QTest::qWait(20);
  // A little more time after the first box, so that an unwanted second one would show up in the
  // count of boxes seen.
  QTest::qWait(50);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_TRUE(answerer.seen[0].text.startsWith("No se encuentra el archivo"));
  EXPECT_TRUE(nextStartedUnderTheBox) << "the ticks stood still while the box was open";
  form.TickTimer()->stop();
}

// While an error box is open (every file of the list missing keeps one on
// the screen), PARAR and "X" still work.
TEST(MainWindowErrorBoxTest, StopAndCloseWorkWhileAnErrorBoxIsOpen) {
  QTemporaryDir dir;
  FakePlayer fake;
  ErrorBox errors;
  RecordingLauncher launcher;
  MainWindow form(fake.player, errors, launcher);
  form.TickTimer()->stop();
  form.StripTimer()->stop();
  fake.player.StartDirectory = dir.path().toStdString();
  // The load must have run before the close below, since a close before it writes nothing and
  // lista_1.dat would not appear.
  RunTheLoad(fake.player, form);
  int quits = 0;
  form.SetQuitAction([&quits] { ++quits; });
  std::vector<ListEntry> rows(1);
  rows[0].SubItems[0] = "/m/falta.mp3";
  fake.player.Tracks.Append(std::move(rows));
  fake.engine->openFailures["/m/falta.mp3"] = "No se encuentra el archivo";
  form.resize(500, 450);
  // The clicks below are simulated mouse clicks, so the window is given a size and must be on
  // screen first.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  bool stopped = false, closed = false;
  // Both clicks happen while the box is still open, and their outcome is stored at once for the
  // checks made after it has closed. Stop comes before X because the close hides the window that
  // holds both buttons.
  BoxAnswerer answerer({"Aceptar"}, [&](QMessageBox*) {
    QTest::mouseClick(form.StopButton(), Qt::LeftButton);  // PARAR
    stopped = form.Schedule().Playing() == 0 && form.PlayButton()->isEnabled();
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);  // X
    closed = quits == 1 && !form.isVisible();
  });
  form.PlayButton()->click();
  // The tick timer is stopped, so the tick is made by hand; the box then appears once the loop
  // below runs the event loop.
  form.OnTick();
  QElapsedTimer waited;
  waited.start();
  while (answerer.seen.empty() && waited.elapsed() < 5000) QTest::qWait(20);
  QTest::qWait(50);
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_TRUE(stopped) << "PARAR did not work while the box was open";
  EXPECT_TRUE(closed) << "\"X\" did not work while the box was open";
  EXPECT_TRUE(QFile::exists(dir.filePath("lista_1.dat"))) << "the close saved";
}

// The error box of a failed save leaves the main window usable: a second
// "X" while it is open is not a second close with its own box and question.
TEST(MainWindowErrorBoxTest, AnotherCloseWhileTheSaveErrorIsOpenIsIgnored) {
  FakePlayer fake;
  ErrorBox errors;
  RecordingLauncher launcher;
  MainWindow form(fake.player, errors, launcher);
  form.TickTimer()->stop();
  form.StripTimer()->stop();
  // A folder that does not exist makes the save fail, which brings up the error box and then the
  // question about leaving without saving.
  fake.player.StartDirectory = "/nonexistent/tandemia/gone";
  RunTheLoad(fake.player, form);
  int quits = 0;
  form.SetQuitAction([&quits] { ++quits; });
  form.show();
  // The answers are used in order: "Aceptar" for the error, "No" for the question. The extra click
  // on X is made only while the critical box is open. Had it started a close of its own, there
  // would be more than the two boxes counted below.
  BoxAnswerer answerer({"Aceptar", "No"}, [&](QMessageBox* box) {
    if (box->icon() == QMessageBox::Critical) form.CloseButton()->click();
  });
  form.CloseButton()->click();
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(answerer.seen[1].text.contains("sin guardar"));
  EXPECT_EQ(errors.ShownCount(), 1);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(quits, 0);
}

TEST_F(MainWindowTest, DoubleClickJumpsToTheTopmostSelectedTrack) {
  AddRows(fake.player.Tracks, 6);
  form.resize(500, 450);
  form.show();
  form.PlayButton()->click();
  form.OnTick();
  // Row 4 is selected before row 2, yet the jump goes to 2: the topmost selected row counts, not
  // the one selected first.
  SelectRows(form.TrackList(), {4, 2});
  form.OnTrackDoubleClicked();
  EXPECT_EQ(form.Schedule().NextTrack(), 2);
  // The row jumped to starts at once.
  EXPECT_EQ(fake.engine->current.path, "/m/2.mp3");
  EXPECT_TRUE(fake.engine->playing);
  EXPECT_TRUE(errors.texts.empty());

  // A real double-click on a row selects it and jumps there.
  const QRect row3 = form.TrackList()->visualRect(form.TrackList()->model()->index(3, 1));
  // The click and the double-click go to the viewport because visualRect gives coordinates within
  // it and the viewport receives the list's mouse events.
  QTest::mouseClick(form.TrackList()->viewport(), Qt::LeftButton, {}, row3.center());
  QTest::mouseDClick(form.TrackList()->viewport(), Qt::LeftButton, {}, row3.center());
  EXPECT_EQ(fake.engine->current.path, "/m/3.mp3");
}

TEST_F(MainWindowTest, JumpWithNoFileOpenIsReportedAndStillStartsItsRow) {
  AddRows(fake.player.Tracks, 3);
  fake.engine->openFailures["/m/0.mp3"] = "No se encuentra";
  form.PlayButton()->click();
  QCoreApplication::processEvents();  // the first start failed: nothing is open
  QCoreApplication::processEvents();
  // The failed first start has already left a report. Clearing it makes the count below cover the
  // jump alone.
  errors.texts.clear();
  SelectRows(form.TrackList(), {1});
  form.OnTrackDoubleClicked();
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], NoDeviceOpenText);
  EXPECT_EQ(fake.engine->current.path, "/m/1.mp3") << "the jump still takes effect";
}

TEST_F(MainWindowTest, RemovalAsksFirstAndNoChangesNothing) {
  AddRows(fake.player.Tracks, 5);
  // Puts the next track at 4 and the shown row at 3, values that differ from the reset state, so
  // the checks after "No" prove they were left alone.
  SchedulerTestAccess::SetTrackRows(form.Schedule(), 4, 3);
  SelectRows(form.TrackList(), {1, 3});
  BoxAnswerer answerer({"No"});
  form.RemoveTracksButton()->click();

  ASSERT_EQ(answerer.seen.size(), 1u);
  const SeenBox& box = answerer.seen[0];
  EXPECT_EQ(box.title, QStringLiteral("Atención"));
  EXPECT_EQ(box.text,
            QStringLiteral("Se van a eliminar de la lista los elementos seleccionados ¿desea continuar?"));
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, (QStringList{"Sí", "No"}));
  // Enter accepts the removal here, unlike the question after a failed save, where the default is
  // "No".
  EXPECT_EQ(box.defaultButton, QStringLiteral("Sí"));
  EXPECT_EQ(fake.player.Tracks.RowCount(), 5u);
  EXPECT_EQ(fake.player.Tracks.Row(0).Caption, "01:00");
  EXPECT_EQ(form.Schedule().NextTrack(), 4);
  EXPECT_EQ(form.Schedule().ShownTrackRow(), 3);
}

TEST_F(MainWindowTest, RemovalAnsweredYesTakesOutTheSelectedRowsOfItsOwnList) {
  AddRows(fake.player.Tracks, 5);
  AddRows(fake.player.Announcements, 5);
  SchedulerTestAccess::SetTrackRows(form.Schedule(), 4, 3);
  SchedulerTestAccess::SetAnnouncementRows(form.Schedule(), 4, 4);
  SelectRows(form.TrackList(), {1, 3});
  // The announcements have a selected row as well, so the track button would visibly remove it if
  // it acted on both lists.
  SelectRows(form.AnnouncementList(), {0});

  {
    BoxAnswerer answerer({"Sí"});
    form.RemoveTracksButton()->click();
  }
  std::vector<std::string> left;
  for (const ListEntry& r : fake.player.Tracks.Rows()) left.push_back(r.SubItems[0]);
  EXPECT_EQ(left, (std::vector<std::string>{"/m/0.mp3", "/m/2.mp3", "/m/4.mp3"}));
  EXPECT_EQ(fake.player.Tracks.Row(0).Caption, "") << "a removal clears the markers";
  // The next track was 4, but three rows remain, with indices 0 to 2, so the old position no
  // longer exists and the schedule is back at the first row with none shown.
  EXPECT_EQ(form.Schedule().NextTrack(), 0);
  EXPECT_EQ(form.Schedule().ShownTrackRow(), NoRow);
  EXPECT_EQ(fake.player.Announcements.RowCount(), 5u) << "the other list is untouched";

  {
    BoxAnswerer answerer({"Sí"});
    form.RemoveAnnouncementsButton()->click();
  }
  EXPECT_EQ(fake.player.Announcements.RowCount(), 4u);
  EXPECT_EQ(fake.player.Announcements.Row(0).SubItems[0], "/m/1.mp3");
  // Five rows less one leaves indices 0 to 3, so the stored 4 is again past the end and goes back
  // to 0.
  EXPECT_EQ(form.Schedule().NextAnnouncement(), 0);
  EXPECT_EQ(form.Schedule().ShownAnnouncementRow(), NoRow);
  EXPECT_EQ(fake.player.Tracks.RowCount(), 3u);
}

TEST_F(MainWindowTest, RemovalFromAnEmptyListStillAsksAndBoundsTheIndices) {
  // Stale positions over an empty list: next is 2 and the shown row is 0 although no row exists.
  // The question still appears, and "Sí" brings them to 0 and NoRow without reaching for a missing
  // row.
  SchedulerTestAccess::SetTrackRows(form.Schedule(), 2, 0);
  BoxAnswerer answerer({"Sí"});
  form.RemoveTracksButton()->click();
  EXPECT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(form.Schedule().NextTrack(), 0);
  EXPECT_EQ(form.Schedule().ShownTrackRow(), NoRow);
}

// Delete in a list view is that list's "Quitar" button: the same question, and
// on "Sí" the selected rows of that list go; other keys remove nothing.
TEST_F(MainWindowTest, DeleteKeyInAListViewIsItsQuitarButton) {
  const struct {
    const char* name;
    PlayListView* view;
    PlayList& list;
    PlayList& other;
  } cases[] = {
      {"tracks", form.TrackList(), fake.player.Tracks, fake.player.Announcements},
      {"announcements", form.AnnouncementList(), fake.player.Announcements, fake.player.Tracks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are emptied at the start of each pass, because the first case leaves two tracks
    // and four announcements behind. RemoveRows takes one flag per row, here all set.
    for (PlayList* l : {&c.list, &c.other}) l->RemoveRows(std::vector<bool>(l->RowCount(), true));
    AddRows(c.list, 4);
    AddRows(c.other, 4);
    SelectRows(c.view, {1, 2});
    {
      // A single answer is prepared for three key presses. Backspace and Shift+Delete must not
      // raise the question, so one box in total means that it came from the plain Delete.
      BoxAnswerer answerer({"No"});
      QTest::keyClick(c.view, Qt::Key_Backspace);
      QTest::keyClick(c.view, Qt::Key_Delete, Qt::ShiftModifier);
      QTest::keyClick(c.view, Qt::Key_Delete);
      ASSERT_EQ(answerer.seen.size(), 1u);
      EXPECT_EQ(
          answerer.seen[0].text,
          QStringLiteral("Se van a eliminar de la lista los elementos seleccionados ¿desea continuar?"));
      EXPECT_EQ(answerer.seen[0].defaultButton, QStringLiteral("Sí"));
    }
    EXPECT_EQ(c.list.RowCount(), 4u);
    {
      // The rows are not selected again: "No" must have kept the selection of rows 1 and 2, or
      // this Delete would not leave two rows.
      BoxAnswerer answerer({"Sí"});
      QTest::keyClick(c.view, Qt::Key_Delete);
      EXPECT_EQ(answerer.seen.size(), 1u);
    }
    ASSERT_EQ(c.list.RowCount(), 2u);
    // Taking 1 and 2 out of 0 to 3 leaves 0 and 3, so the second remaining row is /m/3.mp3.
    EXPECT_EQ(c.list.Row(1).SubItems[0], "/m/3.mp3");
    EXPECT_EQ(c.other.RowCount(), 4u) << "the other list is untouched";
  }
}

TEST_F(MainWindowTest, HelpOpensTheManualOfTheStartDirectoryAsAFileAddress) {
  WriteFile(dir.filePath("manual.html"), "<html></html>");
  form.HelpButton()->click();
  ASSERT_EQ(launcher.urls.size(), 1u);
  EXPECT_EQ(launcher.urls[0], QUrl::fromLocalFile(dir.filePath("manual.html")));
}

TEST_F(MainWindowTest, HelpOpensNothingWithoutAManualBesideTheProgram) {
  // No manual.html in the start folder, none in the data folder beside this
  // test program, and no path of the source tree to fall back on.
  ASSERT_FALSE(QFile::exists(QString::fromStdString(InstalledDataDirectory()) + "/manual.html"));
  form.HelpButton()->click();
  // Reading urls[0] here is fine on an empty list, because the streamed message is evaluated only
  // when the expectation fails, and then there is an entry.
  EXPECT_TRUE(launcher.urls.empty()) << launcher.urls[0].toString().toStdString();
}

TEST(FindManualTest, TheStartFolderFirstThenTheInstalledDataFolder) {
  QTemporaryDir start, data;
  const std::string startPage = start.filePath("manual.html").toStdString();
  const std::string dataPage = data.filePath("manual.html").toStdString();
  struct Case {
    const char* what;
    bool inStart, inData, startKnown;
    // A reference to one of the strings declared around the table, which therefore have to outlive
    // it.
    const std::string& expected;
  };
  // The empty result stands for no manual found.
  const std::string none;
  const Case cases[] = {
      {"in both: the start folder's", true, true, true, startPage},
      {"only installed", false, true, true, dataPage},
      {"no start folder known", true, true, false, dataPage},
      {"in neither", false, false, true, none},
  };
  for (const Case& c : cases) {
    // Both pages are removed first, so a page written for one case cannot satisfy the next.
    QFile::remove(QString::fromStdString(startPage));
    QFile::remove(QString::fromStdString(dataPage));
    if (c.inStart) WriteFile(QString::fromStdString(startPage), "<html></html>");
    if (c.inData) WriteFile(QString::fromStdString(dataPage), "<html></html>");
    // An unknown start folder is passed as an empty string. The third case has a page in both
    // places and still expects the installed one.
    EXPECT_EQ(
        FindManual(c.startKnown ? start.path().toStdString() : std::string(), data.path().toStdString()),
        c.expected)
        << c.what;
  }
}

TEST_F(MainWindowTest, TheLoadRunsOnceTheWindowsAreMadeAndFillsListsAndSettings) {
  SettingsWindow settingsWindow(fake.player.Settings, nullptr);
  // The load hands its settings over through this signal, so the window has to be connected before
  // the tick that performs the load.
  QObject::connect(&form, &MainWindow::SettingsLoaded, &settingsWindow, &SettingsWindow::ShowSettings);
  SpinEdit& n = *settingsWindow.TracksField();
  SpinEdit& m = *settingsWindow.AnnouncementsField();
  // The fourth line, 5, ends up in the tracks field and the fifth, 2, in the announcements field;
  // the two differ so that a swap would be noticed.
  WriteFile(dir.filePath("config.ini"), "1\r\n1\r\n1\r\n5\r\n2\r\n1\r\n");
  // Each row takes two lines, the caption and then the path. The captions are a blank and an empty
  // line, so these four lines make two rows.
  WriteFile(dir.filePath("lista_1.dat"), " \r\n/m/a.mp3\r\n\r\n/m/b.mp3\r\n");

  form.OnStripTick();
  EXPECT_EQ(fake.player.Tracks.RowCount(), 0u) << "not before all three windows exist";

  fake.player.Lifecycle.WindowsMade();
  form.OnStripTick();
  EXPECT_EQ(fake.player.Lifecycle.Now(), RunLifecycle::Stage::Running);
  EXPECT_EQ(fake.player.Settings.ConfigLoaded, 1);
  EXPECT_EQ(n.Value(), 5);
  EXPECT_EQ(m.Value(), 2);
  EXPECT_TRUE(form.RandomBox()->isChecked());
  ASSERT_EQ(fake.player.Tracks.RowCount(), 2u);
  EXPECT_EQ(form.TrackList()->model()->rowCount(), 2);

  // A further tick must not read the files again; the list still has two rows after it.
  form.OnStripTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.player.Tracks.RowCount(), 2u) << "the load runs once";
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MainWindowTest, AMalformedNumberIsReportedOnceDecodedFromWindows1252) {
  // The byte F3 is the letter ó in Windows-1252, and the report must carry it as the UTF-8 pair C3
  // B3. The hex escape ends before the n, which is not a hex digit.
  WriteFile(dir.filePath("config.ini"), "1\r\n1\r\n1\r\ncanci\xF3n\r\n2\r\n1\r\n");
  WriteFile(dir.filePath("lista_1.dat"), "\r\n/m/a.mp3\r\n");
  fake.player.Lifecycle.WindowsMade();
  form.OnStripTick();
  form.OnStripTick();
  QCoreApplication::processEvents();
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], "'canci\xC3\xB3n' is not a valid integer value");
  // The list file itself is well formed, but the bad number in the settings ends the load before
  // any track is added.
  EXPECT_EQ(fake.player.Tracks.RowCount(), 0u);
}

TEST_F(MainWindowTest, ALoadBeyondTheListLimitShowsTheFirstRowsKeepsTheRestAndSaysSoOnce) {
  std::string rows;
  for (int i = 0; i <= 65537; ++i) rows += "\r\n/m/" + std::to_string(i) + ".mp3\r\n";
  WriteFile(dir.filePath("lista_1.dat"), rows);
  fake.player.Lifecycle.WindowsMade();
  form.OnStripTick();
  // A full track list: the rest of the load runs at the next turn of the loop.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !errors.texts.empty(); }, 5000));
  EXPECT_EQ(fake.player.Tracks.RowCount(), MaxListRows);
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(
      QString::fromStdString(errors.texts[0]),
      QStringLiteral("lista_1.dat tiene 65538 elementos y la lista solo puede mostrar 65535: los 3 últimos "
                     "no se muestran ni se reproducen, pero se conservan en el archivo al guardar, detrás "
                     "de los demás."));
  // The close writes back every row.
  form.show();
  form.CloseButton()->click();
  EXPECT_EQ(ReadAll(dir.filePath("lista_1.dat")), rows);
  EXPECT_EQ(errors.texts.size(), 1u);
}

// Random order over a list file of 200,000 rows, every one marked as played:
// the list holds its first 65,535, and the draw, with a fixed seed, spreads
// over all of them as a uniform one would; the rows past them are never
// drawn, and once a Play has cleared the markers the close saves them as not
// played, in their order.
TEST_F(MainWindowTest, RandomOrderDrawsOverEveryRowTheListHoldsAndSavesTheRowsPastItAsNotPlayed) {
  constexpr std::size_t InFile = 200000;
  std::string rows;
  for (std::size_t i = 0; i < InFile; ++i) rows += "03:00\r\n/m/" + std::to_string(i) + ".mp3\r\n";
  WriteFile(dir.filePath("lista_1.dat"), rows);
  WriteFile(dir.filePath("config.ini"), "1\r\n1\r\n1\r\n999\r\n1\r\n1\r\n");
  RunTheLoad(fake.player, form);
  QCoreApplication::processEvents();
  ASSERT_EQ(fake.player.Tracks.RowCount(), MaxListRows);
  ASSERT_TRUE(fake.player.Settings.RandomOrder);
  fake.player.Generator.seed(28);

  // Each Play draws its first track over the whole list.
  constexpr int Draws = 2000;
  constexpr std::size_t Buckets = 16, BucketRows = 4096;
  std::vector<int> counts(Buckets, 0);
  std::size_t highest = 0;
  for (int draw = 0; draw < Draws; ++draw) {
    fake.engine->calls.clear();
    form.PlayButton()->click();
    ASSERT_FALSE(fake.engine->calls.empty());
    const std::string& start = fake.engine->calls.front();
    ASSERT_EQ(start.rfind("Start=/m/", 0), 0u) << start;
    const std::size_t row = std::stoul(start.substr(9));
    ASSERT_LT(row, MaxListRows) << "a row past the list's limit was drawn";
    highest = std::max(highest, row);
    ++counts[row / BucketRows];
    form.StopButton()->click();
    QCoreApplication::processEvents();
  }
  // Chi-squared over 16 bands of rows (the last one a row short): 15 degrees
  // of freedom, mean 15; 50 is passed by chance once in 100,000 runs.
  double chiSquared = 0;
  for (std::size_t b = 0; b < Buckets; ++b) {
    const double rowsInBand = static_cast<double>(std::min(BucketRows, MaxListRows - b * BucketRows));
    const double expected = Draws * rowsInBand / static_cast<double>(MaxListRows);
    chiSquared += (counts[b] - expected) * (counts[b] - expected) / expected;
  }
  EXPECT_LT(chiSquared, 50.0);
  EXPECT_GT(counts.back(), 0) << "the list's last rows are drawn too";
  EXPECT_GE(highest, MaxListRows - 1000);  // missed by chance once in 10^13 runs

  form.show();
  form.CloseButton()->click();
  const std::string saved = ReadAll(dir.filePath("lista_1.dat"));
  std::string past;
  for (std::size_t i = MaxListRows; i < InFile; ++i) past += "\r\n/m/" + std::to_string(i) + ".mp3\r\n";
  ASSERT_GT(saved.size(), past.size());
  EXPECT_TRUE(saved.compare(saved.size() - past.size(), past.size(), past) == 0)
      << "the rows past the limit are saved as not played, in their order";
}

// A state file that is there but cannot be read is skipped at start-up and
// left as it is by the close, which says so once.
TEST_F(MainWindowTest, TheCloseLeavesAnUnreadableStateFileAsItWasAndSaysSoOnce) {
  // A folder with the file's name exists but cannot be read as a file. Unlike removed permissions,
  // this also fails for a user who may read everything.
  ASSERT_TRUE(QDir(dir.path()).mkdir("config.ini"));
  WriteFile(dir.filePath("lista_2.dat"), "\r\n/s/a.wav\r\n");
  fake.player.Lifecycle.WindowsMade();
  form.OnStripTick();
  QCoreApplication::processEvents();
  EXPECT_TRUE(errors.texts.empty()) << "the start-up is silent";
  EXPECT_EQ(fake.player.Settings.ConfigLoaded, 0);
  AddRows(fake.player.Tracks, 1);
  form.show();
  form.CloseButton()->click();
  ASSERT_EQ(errors.texts.size(), 1u);
  // The reason is built from the system's own message for EISDIR, so the comparison does not
  // depend on how the platform words it.
  EXPECT_EQ(errors.texts[0], "config.ini no se ha guardado: no se pudo leer al arrancar (" +
                                 std::system_category().message(EISDIR) + ") y se ha dejado como estaba.");
  EXPECT_TRUE(QFileInfo(dir.filePath("config.ini")).isDir());
  // One skipped state file does not hold back the others: the track list, with the row added after
  // the load, is still written.
  EXPECT_EQ(ReadAll(dir.filePath("lista_1.dat")), "01:00\r\n/m/0.mp3\r\n");
  EXPECT_EQ(quits, 1) << "the close goes on";
}

TEST_F(MainWindowTest, CloseSavesIntoTheStartDirectoryAndQuits) {
  // Without the load the close would leave the folder untouched, and the files checked below would
  // not be there.
  RunTheLoad(fake.player, form);
  AddRows(fake.player.Tracks, 1);
  form.RandomBox()->setChecked(true);
  form.show();
  form.CloseButton()->click();
  EXPECT_EQ(ReadAll(dir.filePath("config.ini")), "1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n");
  EXPECT_EQ(ReadAll(dir.filePath("lista_1.dat")), "01:00\r\n/m/0.mp3\r\n");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MainWindowTest, AFailedSaveAsksAndNoKeepsTheWindowOpenAndPlaying) {
  // The subfolder is not created. The load finds no files in it, and the later save has nowhere to
  // write.
  fake.player.StartDirectory = dir.filePath("gone").toStdString();
  RunTheLoad(fake.player, form);
  AddRows(fake.player.Tracks, 2);
  form.show();
  form.PlayButton()->click();
  {
    // The inner scope ends this answerer before the one with "Sí" is made for the second close.
    BoxAnswerer answerer({"No"});
    form.close();  // the system's close takes the same road as "X"
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].buttons, (QStringList{"Sí", "No"}));
    EXPECT_EQ(answerer.seen[0].text,
              "No se han podido guardar las listas y la configuración. ¿Desea salir sin guardar?");
    EXPECT_EQ(answerer.seen[0].defaultButton, "No");
  }
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_NE(errors.texts[0].find("gone"), std::string::npos);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(quits, 0);
  // Refusing to leave also leaves playback alone: the schedule is still playing after the failed
  // close.
  EXPECT_EQ(form.Schedule().Playing(), 1);

  BoxAnswerer quitAnswer({"Sí"});
  form.CloseButton()->click();
  EXPECT_EQ(errors.texts.size(), 2u) << "every close tries the whole save again";
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(quits, 1);
}

// A hurried user answers the question after a failed save with Enter or
// Escape: neither quits without saving.
TEST(MainWindowCloseTest, EnterOrEscapeAtTheQuestionAfterAFailedSaveKeepsTheWindowOpen) {
  // Return and Enter are separate key codes in Qt, the main key and the keypad one, so both are
  // tried. The default button is "No", and Escape must have the same effect.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    FakePlayer fake;
    RecordingErrors errors;
    RecordingLauncher launcher;
    MainWindow form(fake.player, errors, launcher);
    form.TickTimer()->stop();
    form.StripTimer()->stop();
    int quits = 0;
    form.SetQuitAction([&quits] { ++quits; });
    fake.player.StartDirectory = "/nonexistent/tandemia/gone";
    RunTheLoad(fake.player, form);
    form.show();
    bool asked = false;
    QTimer press;
    press.setInterval(10);
    // The question blocks inside form.close() in an event loop of its own, so the key has to come
    // from a timer started beforehand. It polls every 10 ms until a message box is the active
    // modal widget, then stops itself and presses once. Errors are only recorded here, so the box
    // it finds is the question.
    QObject::connect(&press, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      asked = true;
      press.stop();
      QTest::keyClick(box, key);
    });
    press.start();
    form.close();
    EXPECT_TRUE(asked);
    EXPECT_EQ(errors.texts.size(), 1u);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(quits, 0);
  }
}

TEST_F(MainWindowTest, ShutdownSavesWithoutAskingAndQuitsEvenWhenTheSaveFails) {
  RunTheLoad(fake.player, form);
  form.RandomBox()->setChecked(true);
  form.show();
  form.SaveAndQuit();
  EXPECT_EQ(ReadAll(dir.filePath("config.ini")), "1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n");
  EXPECT_EQ(quits, 1);

  FakePlayer other;
  MainWindow second(other.player, errors, launcher);
  // After the window's creation, which records the current folder.
  other.player.StartDirectory = dir.filePath("gone").toStdString();
  // The load is run so that the save is really attempted and fails; before it, nothing would be
  // written and the failing path would not be reached.
  RunTheLoad(other.player, second);
  int secondQuits = 0;
  second.SetQuitAction([&] { ++secondQuits; });
  second.show();
  second.SaveAndQuit();  // no box is opened: nothing here would answer it
  EXPECT_EQ(secondQuits, 1);
  EXPECT_FALSE(second.isVisible());
  // The second window shares this recorder, so the failed save of a shutdown must not have gone
  // through the error reporter either.
  EXPECT_TRUE(errors.texts.empty());
}

// A close, a SIGTERM or the session's end that comes before the one-time load
// (the first 100 ms tick once the windows exist) writes nothing: the lists and
// settings are still the defaults, and would take the place of the saved ones.
TEST_F(MainWindowTest, NothingIsSavedBeforeTheOneTimeLoadHasRun) {
  // The 5 and the 2 differ from what a save of default settings writes, so an early save would
  // change the file and be caught.
  const std::string config = "1\r\n1\r\n1\r\n5\r\n2\r\n1\r\n";
  const std::string tracks = " \r\n/m/a.mp3\r\n";
  struct Road {
    const char* what;
    std::function<void(MainWindow&)> take;
  };
  const Road roads[] = {
      {"SIGTERM", [](MainWindow& f) { f.SaveAndQuit(); }},
      {"the session's end", [](MainWindow& f) { EXPECT_TRUE(f.SaveQuietly()); }},
      {"X", [](MainWindow& f) { f.CloseButton()->click(); }},
      {"the system's close", [](MainWindow& f) { f.close(); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    // The files are written afresh for each road, so damage done by one cannot spill into the
    // next.
    WriteFile(dir.filePath("config.ini"), config);
    WriteFile(dir.filePath("lista_1.dat"), tracks);
    FakePlayer early;
    MainWindow window(early.player, errors, launcher);
    window.TickTimer()->stop();
    window.StripTimer()->stop();
    early.player.StartDirectory = dir.path().toStdString();
    window.OnStripTick();  // the settings window is not made yet: the load is not due
    int windowQuits = 0;
    window.SetQuitAction([&] { ++windowQuits; });
    window.show();
    road.take(window);
    EXPECT_EQ(ReadAll(dir.filePath("config.ini")), config);
    EXPECT_EQ(ReadAll(dir.filePath("lista_1.dat")), tracks);
    EXPECT_FALSE(QFile::exists(dir.filePath("lista_2.dat")));
    // The text is compared through std::string, since comparing two character pointers would
    // compare addresses. SaveQuietly is left out of these two checks because that road only saves;
    // the other three must also quit once and hide the window.
    if (road.what != std::string("the session's end")) {
      EXPECT_EQ(windowQuits, 1) << "the player ends all the same";
      EXPECT_FALSE(window.isVisible());
    }
  }
  EXPECT_TRUE(errors.texts.empty());
}

// The end of the session, a shutdown, a terminal that goes away and Ctrl+C
// or Ctrl+\ in the terminal the player was started from all save like a close.
TEST(ShutdownSignalsTest, EachEndingSignalArrivesAsOneRequestOnTheEventLoop) {
  for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(s));
    ShutdownSignals shutdown;
    ASSERT_TRUE(shutdown.Installed());
    // Checked before the signal is raised: its default action would end the test.
    struct sigaction now {};
    // With a null new action, sigaction only reads the current handler and changes nothing.
    ASSERT_EQ(sigaction(s, nullptr, &now), 0);
    ASSERT_NE(now.sa_handler, SIG_DFL) << "no handler";
    ASSERT_NE(now.sa_handler, SIG_IGN) << "ignored";
    QSignalSpy requested(&shutdown, &ShutdownSignals::Requested);
    // Both signals are raised before the event loop gets a turn, so they have to be merged into
    // one request.
    std::raise(s);
    std::raise(s);
    ASSERT_TRUE(requested.wait(2000));
    // The wait above returns at the first request; this pause gives a second one time to arrive
    // and be counted.
    QTest::qWait(50);
    EXPECT_EQ(requested.count(), 1) << "a burst of signals is one request";
  }
}

TEST_F(MainWindowTest, MinimiseTakesEveryOpenWindowAndRestoringBringsThemBack) {
  // Three cases: a window open throughout, one that was not shown at all, and one hidden while
  // everything is minimised. Restoring may bring back only the first.
  QWidget other, hidden, hiddenMeanwhile;
  form.show();
  other.show();
  hiddenMeanwhile.show();
  form.MinimiseButton()->click();
  EXPECT_TRUE(form.isMinimized());
  EXPECT_TRUE(other.isMinimized());
  EXPECT_TRUE(hiddenMeanwhile.isMinimized());
  EXPECT_FALSE(hidden.isVisible()) << "a hidden window stays hidden";

  hiddenMeanwhile.hide();  // as the about window's timer does
  form.showNormal();
  EXPECT_FALSE(other.isMinimized());
  EXPECT_TRUE(other.isVisible());
  EXPECT_FALSE(hiddenMeanwhile.isVisible());
  EXPECT_FALSE(hidden.isVisible());
}

TEST_F(MainWindowTest, EachButtonShowsItsWindowOnceAndKeepsItsPlace) {
  QWidget form2, form3, form5, form6;
  for (QWidget* w : {&form2, &form3, &form5, &form6}) w->resize(100, 80);
  form.SetWindows(&form2, &form3, &form5, &form6);
  form.move(40, 30);
  form.show();
  const struct {
    QToolButton* button;
    QWidget* window;
  } cases[] = {{form.AddTracksButton(), &form2},
               {form.SettingsButton(), &form3},
               {form.InformationButton(), &form5},
               {form.AddAnnouncementsButton(), &form6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    c.button->click();
    EXPECT_TRUE(c.window->isVisible());
    // Moved to a place the window would not get by itself, so a second click that positioned it
    // again would be seen.
    c.window->move(7, 9);
    c.button->click();
    EXPECT_EQ(c.window->pos(), QPoint(7, 9)) << "a second click keeps the window's place";
  }
  // The browsers and the settings window first appear over the main window.
  QWidget fresh;
  // A new window is needed because the earlier ones have already been shown and placed.
  fresh.resize(100, 80);
  form.SetWindows(&fresh, nullptr, nullptr, nullptr);
  form.AddTracksButton()->click();
  // The centres may differ by up to 4 pixels, horizontal and vertical distance added together,
  // which leaves room for rounding and window frames.
  EXPECT_LE((fresh.frameGeometry().center() - form.frameGeometry().center()).manhattanLength(), 4);
}

}  // namespace

namespace {

// While stopped nothing moves, and an idle player does not wake the machine:
// once the one-time load has run, the timers stop until Play; a timer that
// was stopped by someone else stays stopped.
TEST(MainWindowIdleTest, TheTimersSleepWhileStoppedAndWakeWithPlay) {
  QTemporaryDir dir;
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  fake.player.StartDirectory = dir.path().toStdString();
  MainWindow form(fake.player, errors, launcher);
  ASSERT_TRUE(form.TickTimer()->isActive());
  ASSERT_TRUE(form.StripTimer()->isActive());
  form.OnStripTick();  // before the load: they keep running
  EXPECT_TRUE(form.StripTimer()->isActive());
  // The load is the last thing the timers were needed for while stopped, so both are inactive
  // straight after it.
  RunTheLoad(fake.player, form);
  EXPECT_FALSE(form.TickTimer()->isActive());
  EXPECT_FALSE(form.StripTimer()->isActive());

  std::vector<ListEntry> rows(2);
  rows[0].SubItems[0] = "/m/a.mp3";
  rows[1].SubItems[0] = "/m/b.mp3";
  fake.player.Tracks.Append(std::move(rows));
  form.PlayButton()->click();
  EXPECT_TRUE(form.TickTimer()->isActive());
  EXPECT_TRUE(form.StripTimer()->isActive());
  // A tick of each kind runs during playback, since it is in a tick that the timers could wrongly
  // be put to sleep.
  form.OnStripTick();
  form.OnTick();
  EXPECT_TRUE(form.TickTimer()->isActive()) << "asleep while playing";
  EXPECT_TRUE(form.StripTimer()->isActive()) << "asleep while playing";

  form.StopButton()->click();
  // One strip tick follows Stop before the timers are checked, so they are expected to be asleep
  // by then, not necessarily at the click.
  form.OnStripTick();
  EXPECT_FALSE(form.TickTimer()->isActive());
  EXPECT_FALSE(form.StripTimer()->isActive());
}

}  // namespace

namespace {

// SIGTERM has nobody to ask: a save that failed is said on stderr and the
// program ends with a status that says so, instead of 0 without a word.
TEST_F(MainWindowTest, AFailedSaveAtSigtermEndsWithAFailureStatus) {
  RunTheLoad(fake.player, form);
  EXPECT_EQ(form.ExitStatus(), 0);
  // The folder is changed only after a successful load, so the save is due and fails because
  // neither level of the path exists. The quit still happens once, and only the exit status, going
  // from 0 to 1, tells the caller about the failure.
  fake.player.StartDirectory = dir.filePath("gone/folder").toStdString();
  form.SaveAndQuit();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(form.ExitStatus(), 1);
}

}  // namespace
