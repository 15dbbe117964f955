// "Programación de la locución" as a user fills it in, by the keyboard; the
// schedules it refuses (with the error box, the window left open and nothing
// changed); Escape; and the announcement rows out of their schedule: in
// italics, with when they run in their tooltip and accessible description,
// drawn again when a range of the day begins.
#include "shell/windows/schedule_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFont>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>

#include "playback/ui/play_list_model.h"
#include "shell/windows/schedule_rows.h"
#include "widgets/main_window_support.h"

namespace {

const CalendarDate Today{2027, 6, 15};

AnnouncementSchedule Summer() {
  AnnouncementSchedule s;
  s.From = CalendarDate{2027, 7, 1};
  s.To = CalendarDate{2027, 8, 31};
  s.Weekdays = 0x1f;
  s.Ranges = {{10 * 60, 13 * 60}, {17 * 60, 20 * 60}};
  return s;
}

// Types `text` into the focused control.
void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
void Press(Qt::Key key, Qt::KeyboardModifiers held = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, held);
}

TEST(ScheduleWindowTest, TheSummerOfferByTheKeyboard) {
  RecordingErrors errors;
  ScheduleWindow window(AnnouncementSchedule{}, Today, errors);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "Programación de la locución");
  // It opens on "Siempre", ticked, with every limit out of reach.
  ASSERT_EQ(QApplication::focusWidget(), window.AlwaysBox());
  EXPECT_TRUE(window.AlwaysBox()->isChecked());
  EXPECT_FALSE(window.FromBox()->isEnabled());
  EXPECT_FALSE(window.DayBox(0)->isEnabled());

  // Every control in the order it is seen, by Tab; the boxes by Space.
  const auto tabTo = [](QWidget* control) {
    Press(Qt::Key_Tab);
    return QApplication::focusWidget() == control;
  };
  Press(Qt::Key_Space);  // not always
  ASSERT_TRUE(tabTo(window.FromBox()));
  Press(Qt::Key_Space);
  ASSERT_TRUE(tabTo(window.FromDate()));
  Type("01072027");
  ASSERT_TRUE(tabTo(window.ToBox()));
  Press(Qt::Key_Space);
  ASSERT_TRUE(tabTo(window.ToDate()));
  Type("31082027");
  // Saturday and Sunday off.
  for (int day = 0; day < 7; ++day) ASSERT_TRUE(tabTo(window.DayBox(day))) << day;
  Press(Qt::Key_Space);
  Press(Qt::Key_Backtab);
  Press(Qt::Key_Space);
  Press(Qt::Key_Tab);
  // Two ranges: the two times, then "Añadir".
  ASSERT_TRUE(tabTo(window.Ranges()));
  for (const auto& [from, to] : {std::pair{"1000", "1300"}, std::pair{"1700", "2000"}}) {
    ASSERT_TRUE(tabTo(window.RangeStart()));
    Type(from);
    ASSERT_TRUE(tabTo(window.RangeEnd()));
    Type(to);
    ASSERT_TRUE(tabTo(window.AddButton()));
    Press(Qt::Key_Space);
    // Back to the list (Shift+Tab goes through the times' sections first).
    window.Ranges()->setFocus();
  }
  // A third one, taken back with "Quitar".
  window.AddButton()->setFocus();
  Press(Qt::Key_Space);
  ASSERT_EQ(window.Ranges()->count(), 3);
  ASSERT_TRUE(tabTo(window.RemoveButton()));
  Press(Qt::Key_Space);
  ASSERT_EQ(window.Ranges()->count(), 2);
  // The boxes and buttons have their keys too.
  EXPECT_EQ(window.AlwaysBox()->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
  EXPECT_EQ(window.FromBox()->shortcut(), QKeySequence(QStringLiteral("Alt+D")));
  EXPECT_EQ(window.ToBox()->shortcut(), QKeySequence(QStringLiteral("Alt+H")));
  EXPECT_EQ(window.AddButton()->shortcut(), QKeySequence(QStringLiteral("Alt+A")));
  EXPECT_EQ(window.RemoveButton()->shortcut(), QKeySequence(QStringLiteral("Alt+Q")));

  EXPECT_EQ(window.Shown(), Summer()) << DescribeSchedule(window.Shown());
  // Enter takes it, from wherever the keyboard is.
  window.Ranges()->setFocus();
  Press(Qt::Key_Return);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Accepted(), Summer());
  EXPECT_TRUE(errors.texts.empty());
}

TEST(ScheduleWindowTest, ARefusedScheduleIsSaidAndChangesNothing) {
  const struct {
    const char* name;
    std::function<void(ScheduleWindow&)> fill;
    const char* said;  // the start of the error box's text
  } cases[] = {
      {"the last date before the first",
       [](ScheduleWindow& w) {
         w.FromBox()->setChecked(true);
         w.FromDate()->setDate(QDate(2027, 8, 31));
         w.ToBox()->setChecked(true);
         w.ToDate()->setDate(QDate(2027, 7, 1));
       },
       "La fecha final (01/07/2027) es anterior a la inicial (31/08/2027)"},
      {"a range across midnight",
       [](ScheduleWindow& w) {
         w.RangeStart()->setTime(QTime(22, 0));
         w.RangeEnd()->setTime(QTime(2, 0));
         w.AddButton()->click();
       },
       "El tramo 22:00-02:00 termina antes de empezar"},
      {"no weekday",
       [](ScheduleWindow& w) {
         for (int day = 0; day < 7; ++day) w.DayBox(day)->setChecked(false);
       },
       "No se ha elegido ningún día de la semana"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingErrors errors;
    ScheduleWindow window(Summer(), Today, errors);
    window.show();
    window.AlwaysBox()->setChecked(false);
    c.fill(window);
    window.AcceptButton()->click();
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0].rfind(c.said, 0), 0u) << errors.texts[0];
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Accepted(), Summer());
  }
}

TEST(ScheduleWindowTest, EscapeAndCancelarChangeNothingAndSiempreTakesEveryLimitAway) {
  for (const bool escape : {true, false}) {
    RecordingErrors errors;
    ScheduleWindow window(Summer(), Today, errors);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(window.AlwaysBox()->isChecked());
    EXPECT_EQ(window.Shown(), Summer());
    window.DayBox(6)->setChecked(true);
    if (escape)
      Press(Qt::Key_Escape);
    else
      window.CancelButton()->click();
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(window.Accepted(), Summer());
  }
  RecordingErrors errors;
  ScheduleWindow window(Summer(), Today, errors);
  window.show();
  window.AlwaysBox()->setChecked(true);
  window.AcceptButton()->click();
  EXPECT_TRUE(window.Accepted().Always());
}

TEST(ScheduleWindowTest, EveryControlHasASpanishNameForAScreenReader) {
  RecordingErrors errors;
  ScheduleWindow window(Summer(), Today, errors);
  const auto name = [](QWidget* w) {
    return w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
  };
  EXPECT_EQ(name(window.FromDate()), "Primer día");
  EXPECT_EQ(name(window.ToDate()), "Último día");
  EXPECT_EQ(name(window.RangeStart()), "Hora de inicio");
  EXPECT_EQ(name(window.RangeEnd()), "Hora de fin");
  EXPECT_EQ(name(window.Ranges()), "Horas");
  EXPECT_EQ(window.DayBox(2)->text(), "miércoles");
  EXPECT_EQ(window.DayBox(5)->text(), "sábado");
  EXPECT_EQ(window.Ranges()->item(0)->text(), "10:00-13:00");
  EXPECT_EQ(window.Ranges()->item(1)->text(), "17:00-20:00");
  EXPECT_TRUE(window.FromDate()->calendarPopup());
}

// A local time of the machine as the clock's time point.
std::chrono::system_clock::time_point At(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(ScheduleRowsTest, ASpotOutOfItsScheduleIsInItalicsWithWhenItRunsUntilItsRangeBegins) {
  PlayList list;
  for (const char* path : {"/l/verano.mp3", "/l/siempre.mp3", "/l/pasada.mp3"}) {
    ListEntry row;
    row.SubItems[0] = path;
    list.Append(row);
  }
  PlayListModel model{list, QStringLiteral("Título de la locución")};
  SpotSchedules schedules;
  schedules.Set("/l/verano.mp3", Summer());
  AnnouncementSchedule past;
  past.To = CalendarDate{2027, 6, 14};
  schedules.Set("/l/pasada.mp3", past);
  // Thursday 1 July 2027, half a minute before ten.
  std::chrono::system_clock::time_point now = At(2027, 7, 1, 9, 59, 30);
  ScheduleRows rows(model, schedules, [&now] { return now; });

  const auto italic = [&](int row) {
    return model.data(model.index(row, 1), Qt::FontRole).value<QFont>().italic();
  };
  const auto tip = [&](int row, int column) {
    return model.data(model.index(row, column), Qt::ToolTipRole).toString();
  };
  const QString summer = QStringLiteral(
      "Fuera de programación: del 01/07/2027 al 31/08/2027, de lunes a viernes, 10:00-13:00 y 17:00-20:00");
  EXPECT_TRUE(italic(0));
  EXPECT_EQ(tip(0, 1), "/l/verano.mp3\n" + summer);
  EXPECT_EQ(tip(0, 0), summer);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::AccessibleDescriptionRole).toString(), summer);
  EXPECT_FALSE(italic(1));
  EXPECT_EQ(tip(1, 1), "/l/siempre.mp3");
  EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
  EXPECT_FALSE(model.data(model.index(1, 1), Qt::AccessibleDescriptionRole).isValid());
  EXPECT_TRUE(italic(2));

  // One timer, to the minute its range begins (and a little past it).
  ASSERT_TRUE(rows.Timer().isActive());
  EXPECT_TRUE(rows.Timer().isSingleShot());
  EXPECT_NEAR(rows.Timer().interval(), 30'200, 10);
  int redrawn = 0;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                     if (first.row() == 0 && last.row() == 2 && roles.contains(Qt::FontRole)) ++redrawn;
                   });
  now = At(2027, 7, 1, 10, 0, 0) + std::chrono::milliseconds(200);
  QMetaObject::invokeMethod(const_cast<QTimer*>(&rows.Timer()), "timeout", Qt::DirectConnection);
  EXPECT_EQ(redrawn, 1);
  EXPECT_FALSE(italic(0));
  EXPECT_TRUE(italic(2));
  // Its next change is at 13:00: the longest wait is ten minutes.
  EXPECT_EQ(rows.Timer().interval(), 10 * 60 * 1000);

  // Once nothing will change again, no timer at all.
  schedules.Set("/l/verano.mp3", AnnouncementSchedule{});
  rows.Refresh();
  EXPECT_FALSE(rows.Timer().isActive());
  EXPECT_FALSE(italic(0));
}

}  // namespace
