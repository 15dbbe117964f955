// The announcement list's context menu as a user opens it: the right button
// on a row, or Shift+F10 and the Menu key on the selection, an entry chosen
// by its key; which rows each entry acts on, and "Emitir ahora" heard from
// the main window's list, stopped and during a track.
#include "shell/windows/announcement_menu.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDateEdit>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/core/central_schedules.h"
#include "playback/core/scheduler.h"
#include "playback/ui/play_list_model.h"
#include "playback/ui/play_list_view.h"
#include "shell/windows/emission_report_menu.h"
#include "shell/windows/main_window.h"
#include "shell/windows/schedule_window.h"
#include "text/core/windows1252.h"
#include "widgets/main_window_support.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;

void AddRows(PlayList& list, std::initializer_list<const char*> paths) {
  std::vector<ListEntry> rows;
  for (const char* path : paths) {
    ListEntry row;
    row.SubItems[0] = path;
    rows.push_back(row);
  }
  list.Append(std::move(rows));
}

void Select(PlayListView& view, std::initializer_list<int> rows) {
  view.clearSelection();
  for (const int row : rows)
    view.selectionModel()->select(view.model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Opens the menu with `open` and, once it is up, presses `key` in it (and
// closes it when that chose nothing);
// returns the enabled state of its entries ("10 1": the first enabled, the
// second not, the certificate enabled).
QString ChooseInMenu(const std::function<void()>& open, Qt::Key key) {
  QString states;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    answer.stop();
    for (QAction* action : menu->actions())
      states += action->isSeparator() ? QStringLiteral(" ") : action->isEnabled() ? QStringLiteral("1") : "0";
    QTest::keyClick(menu, key);
    // A disabled entry's key leaves the menu open.
    if (menu->isVisible()) menu->close();
  });
  answer.start();
  open();
  return states;
}

void RightClick(PlayListView& view, int row) {
  const QPoint at = view.visualRect(view.model()->index(row, 1)).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
  QApplication::sendEvent(view.viewport(), &click);
}

void Keys(PlayListView& view, Qt::Key key, Qt::KeyboardModifiers held) { QTest::keyClick(&view, key, held); }

TEST(AnnouncementMenuTest, EachEntryActsOnTheRowUnderThePointerOrTheSelection) {
  PlayList list;
  AddRows(list, {"/l/a.mp3", "/l/b.mp3", "/l/c.mp3", "/l/d.mp3"});
  for (int i = 4; i < 40; ++i) AddRows(list, {"/l/más.mp3"});
  PlayListModel model{list, QStringLiteral("Título de la locución")};
  PlayListView view;
  view.SetListModel(&model);
  view.resize(500, 200);
  view.show();
  RecordingErrors errors;
  RecordingLauncher launcher;
  EmissionReportMenu report(
      &view, [] { return std::string("/nonexistent"); }, errors, launcher);
  std::vector<int> aired, scheduled;
  AnnouncementMenu menu(
      &view, report,
      {[&](int row) { aired.push_back(row); }, [&](const std::vector<int>& rows) { scheduled = rows; }});

  const struct {
    const char* name;
    std::initializer_list<int> selected;
    std::function<void()> open;
    std::vector<int> rows;  // what "Programar…" is given; "Emitir ahora" the first of them
  } cases[] = {
      {"the right button on a row not selected", {0, 2}, [&] { RightClick(view, 1); }, {1}},
      {"the right button on a selected row", {0, 2, 3}, [&] { RightClick(view, 2); }, {2, 0, 3}},
      {"Shift+F10", {3, 1}, [&] { Keys(view, Qt::Key_F10, Qt::ShiftModifier); }, {1, 3}},
      {"the Menu key", {2}, [&] { Keys(view, Qt::Key_Menu, Qt::NoModifier); }, {2}},
      // The menu opens at the list's top-left, over another row.
      {"Shift+F10 on a row out of sight",
       {30},
       [&] {
         view.scrollToTop();
         Keys(view, Qt::Key_F10, Qt::ShiftModifier);
       },
       {30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(view, c.selected);
    aired.clear();
    scheduled.clear();
    EXPECT_EQ(ChooseInMenu(c.open, Qt::Key_E), QStringLiteral("11 1"));
    EXPECT_THAT(aired, ElementsAreArray({c.rows.front()}));
    EXPECT_TRUE(scheduled.empty());
    Select(view, c.selected);
    EXPECT_EQ(ChooseInMenu(c.open, Qt::Key_P), QStringLiteral("11 1"));
    EXPECT_THAT(scheduled, ElementsAreArray(c.rows));
    EXPECT_EQ(aired.size(), 1u);
  }

  // Away from any row, and from the keyboard with nothing selected: only
  // the certificate, whose month is asked for.
  aired.clear();
  scheduled.clear();
  view.clearSelection();
  const auto below = [&] {
    // Right of the last column.
    const QPoint at(view.horizontalHeader()->length() + 5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &click);
  };
  for (const auto& open :
       std::vector<std::function<void()>>{below, [&] { Keys(view, Qt::Key_F10, Qt::ShiftModifier); }}) {
    EXPECT_EQ(ChooseInMenu(open, Qt::Key_E), QStringLiteral("00 1"));
  }
  EXPECT_TRUE(aired.empty());
  EXPECT_TRUE(scheduled.empty());
}

TEST(AnnouncementMenuTest, EmitirAhoraPlaysTheSpotStoppedAndDuringATrack) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
  form.TickTimer()->stop();
  form.StripTimer()->stop();
  AddRows(fake.player.Tracks, {"/m/uno.mp3"});
  AddRows(fake.player.Announcements, {"/l/a.mp3", "/l/b.mp3"});
  fake.engine->lengths["/m/uno.mp3"] = 60000;
  form.show();
  PlayListView& list = *form.AnnouncementList();

  // Stopped: the spot alone, and playback stays stopped.
  ChooseInMenu([&] { RightClick(list, 1); }, Qt::Key_E);
  QCoreApplication::processEvents();
  EXPECT_THAT(fake.engine->calls, ElementsAreArray({"Start=/l/b.mp3"}));
  EXPECT_EQ(form.Schedule().Playing(), 0);
  EXPECT_TRUE(form.PlayButton()->isEnabled());
  fake.engine->End();
  QCoreApplication::processEvents();

  // During a track: it is cut and the spot starts at once.
  form.PlayButton()->click();
  QCoreApplication::processEvents();
  fake.engine->position = 7000;
  fake.engine->ClearCalls();
  Select(list, {0});
  ChooseInMenu([&] { Keys(list, Qt::Key_F10, Qt::ShiftModifier); }, Qt::Key_E);
  QCoreApplication::processEvents();
  EXPECT_THAT(fake.engine->calls, ElementsAreArray({"Position", "Stop", "Start=/l/a.mp3"}));
  fake.engine->End();
  QCoreApplication::processEvents();
  EXPECT_THAT(fake.engine->calls, Contains("Start=/m/uno.mp3@7000"));
  EXPECT_TRUE(errors.texts.empty());
}

// "Programar…" on two selected rows gives both the schedule accepted; a
// refused one, and Cancelar, give none.
TEST(AnnouncementMenuTest, ProgramarSchedulesTheSelectedRows) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
  form.TickTimer()->stop();
  form.StripTimer()->stop();
  AddRows(fake.player.Announcements, {"/l/a.mp3", "/l/b.mp3", "/l/c.mp3"});
  form.show();
  PlayListView& list = *form.AnnouncementList();
  const auto schedule = [&](const std::function<void(ScheduleWindow&)>& fill) {
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* window = qobject_cast<ScheduleWindow*>(QApplication::activeModalWidget());
      if (!window || QApplication::activePopupWidget()) return;
      answer.stop();
      fill(*window);
      if (window->isVisible()) window->reject();
    });
    answer.start();
    Select(list, {0, 2});
    ChooseInMenu([&] { RightClick(list, 2); }, Qt::Key_P);
  };
  // A campaign of a year to come, so that it is out of its schedule today.
  const int next = QDate::currentDate().year() + 1;
  schedule([&](ScheduleWindow& w) {
    w.AlwaysBox()->setChecked(false);
    w.FromBox()->setChecked(true);
    w.FromDate()->setDate(QDate(next, 7, 1));
    w.AcceptButton()->click();
  });
  ASSERT_NE(fake.player.Schedules.Find("/l/a.mp3"), nullptr);
  ASSERT_NE(fake.player.Schedules.Find("/l/c.mp3"), nullptr);
  EXPECT_EQ(fake.player.Schedules.Find("/l/b.mp3"), nullptr);
  EXPECT_EQ(fake.player.Schedules.Find("/l/a.mp3")->From, (CalendarDate{next, 7, 1}));
  QAbstractItemModel& model = *list.model();
  EXPECT_TRUE(model.data(model.index(2, 1), Qt::FontRole).value<QFont>().italic());
  EXPECT_FALSE(model.data(model.index(1, 1), Qt::FontRole).value<QFont>().italic());
  // The rows' files are not there: both reasons, one a line.
  EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(),
            QStringLiteral("No se encuentra el archivo\nFuera de programación: desde el 01/07/%1").arg(next));

  // Refused, then cancelled: the schedule stays.
  const SpotSchedules before = fake.player.Schedules;
  schedule([&](ScheduleWindow& w) {
    EXPECT_EQ(w.Shown().From, (CalendarDate{next, 7, 1}));  // the row's schedule, shown
    for (int day = 0; day < 7; ++day) w.DayBox(day)->setChecked(false);
    w.AcceptButton()->click();
  });
  EXPECT_EQ(errors.texts.size(), 1u);
  EXPECT_TRUE(fake.player.Schedules == before);
}

// While the list follows a central folder, "Programar…" says that the head
// office schedules its spots, opens no window and changes no schedule;
// "Emitir ahora" still plays the spot.
TEST(AnnouncementMenuTest, ProgramarSaysThatACentralFolderSchedulesTheSpots) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
  form.TickTimer()->stop();
  form.StripTimer()->stop();
  AddRows(fake.player.Announcements, {"/srv/cadena/locuciones/a.mp3", "/srv/cadena/locuciones/b.mp3"});
  fake.player.Chain = {"/srv/cadena", "Centro"};
  form.show();
  PlayListView& list = *form.AnnouncementList();
  bool windowOpened = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* window = qobject_cast<ScheduleWindow*>(QApplication::activeModalWidget())) {
      windowOpened = true;
      window->reject();
    }
  });
  watch.start();
  const SpotSchedules before = fake.player.Schedules;

  Select(list, {0, 1});
  ChooseInMenu([&] { RightClick(list, 1); }, Qt::Key_P);
  QCoreApplication::processEvents();
  EXPECT_FALSE(windowOpened);
  EXPECT_EQ(errors.texts, std::vector<std::string>{Windows1252ToUtf8(FollowedScheduleText)});
  EXPECT_TRUE(fake.player.Schedules == before);

  ChooseInMenu([&] { RightClick(list, 1); }, Qt::Key_E);
  QCoreApplication::processEvents();
  EXPECT_THAT(fake.engine->calls, ElementsAreArray({"Start=/srv/cadena/locuciones/b.mp3"}));
  EXPECT_EQ(errors.texts.size(), 1u);
}

}  // namespace
