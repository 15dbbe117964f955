// The windows used from the keyboard alone, keys pressed as a user presses
// them: Tab goes round every control in the order they are seen and leaves
// the lists, Enter and Space press the focused button, a focused button shows
// a mark, Escape closes a secondary window as its close button does, and the
// main window's shortcuts press their buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/keyboard_button.h"
#include "library/ui/library_browser.h"
#include "lists/core/play_list.h"
#include "playback/ui/play_list_view.h"
#include "shell/windows/information_window.h"
#include "shell/windows/main_window.h"
#include "shell/windows/opening_hours_page.h"
#include "shell/windows/settings_window.h"
#include "widgets/main_window_support.h"

namespace {

// Shown and active. A window shown again after a hide is made active anew
// by way of another window, as the offscreen platform does not activate a
// window that it still counts as active.
void ShowActive(QWidget& window) {
  if (QApplication::activeWindow() == nullptr && window.windowHandle()) {
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 2000));
  }
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  for (int i = 0; i < 200 && QApplication::activeWindow() != &window; ++i) QTest::qWait(10);
  ASSERT_EQ(QApplication::activeWindow(), &window);
}

// The controls Tab visits from the focused one until it comes back to it,
// by name, with the one it started from first.
std::vector<std::string> TabRound(Qt::Key key = Qt::Key_Tab) {
  std::vector<std::string> names;
  QWidget* first = QApplication::focusWidget();
  if (!first) return names;
  names.push_back(first->objectName().toStdString());
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(QApplication::focusWidget(), key);
    QWidget* now = QApplication::focusWidget();
    if (!now || now == first) break;
    names.push_back(now->objectName().toStdString());
  }
  return names;
}

class MainWindowKeys : public ::testing::Test {
 protected:
  void SetUp() override { ShowActive(form); }
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form{fake.player, errors, launcher};
};

// Row by row from the top, left to right in a row; PARAR is passed over
// while it is disabled. The focus starts in the track list.
TEST_F(MainWindowKeys, TabGoesRoundEveryControlInTheOrderTheyAreSeen) {
  ASSERT_EQ(QApplication::focusWidget(), form.TrackList());
  const std::vector<std::string> stopped = {"ListView1",     "ListView2",     "CheckBox1",    "SpeedButton4",
                                            "SpeedButton10", "SpeedButton11", "SpeedButton2", "SpeedButton1",
                                            "SpeedButton3",  "SpeedButton8",  "SpeedButton7", "SpeedButton5",
                                            "SpeedButton9"};
  EXPECT_EQ(TabRound(), stopped);

  form.StopButton()->setEnabled(true);
  form.TrackList()->setFocus(Qt::TabFocusReason);
  std::vector<std::string> all = stopped;
  all.insert(all.begin() + 4, "SpeedButton6");
  EXPECT_EQ(TabRound(), all);
  // Shift+Tab goes the other way round.
  std::vector<std::string> back(all.rbegin(), all.rend() - 1);
  back.insert(back.begin(), "ListView1");
  EXPECT_EQ(TabRound(Qt::Key_Backtab), back);
}

// Tab leaves a list whatever row is current; within a list the arrows move.
TEST_F(MainWindowKeys, TabLeavesAListWithRows) {
  std::vector<ListEntry> rows(3);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].SubItems[0] = "/m/" + std::to_string(i) + ".mp3";
  fake.player.Tracks.Append(std::move(rows));
  form.TrackList()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.TrackList(), Qt::Key_Down);
  QTest::keyClick(form.TrackList(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form.AnnouncementList());
  QTest::keyClick(form.AnnouncementList(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), form.TrackList());
  QTest::keyClick(form.TrackList(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), form.AnnouncementList());
}

// REPRODUCIR by Enter, PARAR by Space, each reached with Tab; the focus
// passes on when the pressed button is disabled by what it did.
TEST_F(MainWindowKeys, EnterAndSpacePressTheFocusedButtons) {
  std::vector<ListEntry> rows(1);
  rows[0].SubItems[0] = "/m/uno.mp3";
  fake.player.Tracks.Append(std::move(rows));
  form.PlayButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.PlayButton(), Qt::Key_Return);
  EXPECT_FALSE(form.PlayButton()->isEnabled());
  EXPECT_TRUE(form.StopButton()->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), form.StopButton());
  QTest::keyClick(form.StopButton(), Qt::Key_Space);
  EXPECT_TRUE(form.PlayButton()->isEnabled());
  EXPECT_FALSE(form.StopButton()->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), form.PlayButton());
}

// The conventional keys, which the lists do not use themselves.
TEST_F(MainWindowKeys, ShortcutsPressTheirButtons) {
  struct Case {
    QKeyCombination keys;
    QAbstractButton* button;
  };
  const Case cases[] = {
      {Qt::Key_F1, form.HelpButton()},
      {Qt::ControlModifier | Qt::Key_Comma, form.SettingsButton()},
      {Qt::Key_MediaPlay, form.PlayButton()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    QSignalSpy pressed(c.button, &QAbstractButton::clicked);
    form.TrackList()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.TrackList(), c.keys.key(), c.keys.keyboardModifiers());
    EXPECT_EQ(pressed.count(), 1);
  }
  // A disabled button is not pressed by its key.
  QSignalSpy stopped(form.StopButton(), &QAbstractButton::clicked);
  form.PlayButton()->setEnabled(true);
  form.StopButton()->setEnabled(false);
  QTest::keyClick(form.TrackList(), Qt::Key_MediaStop);
  EXPECT_EQ(stopped.count(), 0);
}

// A picture button shows a mark while Tab has put the focus on it, and no
// mark when it has lost it or when the pointer gave it.
TEST_F(MainWindowKeys, AFocusedButtonShowsAMark) {
  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(form.PlayButton()), static_cast<QAbstractButton*>(form.CloseButton()),
        static_cast<QAbstractButton*>(form.RemoveTracksButton())}) {
    SCOPED_TRACE(button->objectName().toStdString());
    form.TrackList()->setFocus(Qt::TabFocusReason);
    const QImage plain = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    const QImage marked = button->grab().toImage();
    EXPECT_NE(marked, plain);
    form.TrackList()->setFocus(Qt::TabFocusReason);
    button->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(button->grab().toImage(), plain);
    form.TrackList()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(button->grab().toImage(), plain);
  }
  // A click leaves the focus where it was (REPRODUCIR does nothing with the
  // track list empty).
  QTest::mouseClick(form.PlayButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), form.TrackList());
}

// Every kind of button, every key: Enter, the keypad's Enter and Space press
// it once; with Shift, or disabled, nothing.
TEST(KeyboardButtonTest, EnterAndSpacePressOnceAndNothingElseDoes) {
  QWidget window;
  auto* tool = new QToolButton(&window);
  auto* push = new QPushButton(QStringLiteral("Cerrar"), &window);
  push->move(0, 40);
  MakeKeyboardButton(tool);
  MakeKeyboardButton(push);
  ShowActive(window);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool enabled;
    int presses;
  };
  // clang-format off
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier,     true,  1},
      {Qt::Key_Enter,  Qt::KeypadModifier, true,  1},
      {Qt::Key_Space,  Qt::NoModifier,     true,  1},
      {Qt::Key_Return, Qt::ShiftModifier,  true,  0},
      {Qt::Key_Return, Qt::NoModifier,     false, 0},
      {Qt::Key_A,      Qt::NoModifier,     true,  0},
  };
  // clang-format on
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(tool), static_cast<QAbstractButton*>(push)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(button->metaObject()->className()) + " key " + std::to_string(c.key));
      button->setEnabled(true);
      button->setFocus(Qt::TabFocusReason);
      button->setEnabled(c.enabled);
      QSignalSpy pressed(button, &QAbstractButton::clicked);
      QTest::keyClick(c.enabled ? button : &window, c.key, c.modifiers);
      EXPECT_EQ(pressed.count(), c.presses);
    }
  }
  EXPECT_EQ(tool->focusPolicy(), Qt::TabFocus);
  EXPECT_EQ(push->focusPolicy(), Qt::StrongFocus);
}

// The secondary windows: Tab reaches each control in order, Enter on the
// close button closes, and Escape closes as a click on it does. The settings
// window opens with the keyboard on N; Tab goes round the page shown and the
// page tabs, where Right shows "Volumen", whose controls Tab then reaches, as
// it does after Ctrl+Tab or Ctrl+PageDown.
TEST(SecondaryWindowKeys, SettingsTabEnterAndEscape) {
  ScheduleSettings settings;
  SettingsWindow form(settings, nullptr);
  ShowActive(form);
  EXPECT_EQ(QApplication::focusWidget(), form.TracksField());
  EXPECT_EQ(TabRound(),
            (std::vector<std::string>{"SpinEdit3", "SpinEdit4", "Memo2", "Button1", "qt_tabwidget_tabbar"}));

  QWidget* tabBar = form.Tabs()->findChild<QWidget*>(QStringLiteral("qt_tabwidget_tabbar"));
  ASSERT_NE(tabBar, nullptr);
  tabBar->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tabBar, Qt::Key_Right);
  EXPECT_EQ(form.Tabs()->currentWidget(), form.VolumePage());
  EXPECT_EQ(TabRound(),
            (std::vector<std::string>{"qt_tabwidget_tabbar", "LevelBox", "LiftField", "Button1"}));

  // Ctrl+Tab and Ctrl+PageDown from the first page's fields.
  for (const QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_Tab),
                                     QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown)}) {
    SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
    form.Tabs()->setCurrentWidget(form.MainPage());
    form.TracksField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.TracksField(), keys.key(), keys.keyboardModifiers());
    EXPECT_EQ(form.Tabs()->currentWidget(), form.VolumePage());
    EXPECT_EQ(QApplication::focusWidget(), form.LevelBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form.LiftField()));
  }
  // Ctrl+PageUp goes back from the lift's spin box, the keyboard on N.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(form.Tabs()->currentWidget(), form.MainPage());
  EXPECT_EQ(QApplication::focusWidget(), form.TracksField());
  form.Tabs()->setCurrentWidget(form.MainPage());

  form.CloseButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.CloseButton(), Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());

  // Escape while a number is typed: bounded, as by a click on "Cerrar".
  ShowActive(form);
  form.TracksField()->setFocus(Qt::TabFocusReason);
  form.TracksField()->setText(QStringLiteral("0"));
  QTest::keyClick(form.TracksField(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.TracksField()->text(), QStringLiteral("1"));
  // Escape on the second page.
  ShowActive(form);
  form.Tabs()->setCurrentWidget(form.VolumePage());
  form.LevelBox()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.LevelBox(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

// The page "Horario" from the keyboard: Ctrl+PageDown twice reaches it, on
// its check box; Space follows the hours; Tab goes down the week; a day's
// ranges are taken as the keyboard leaves the line, written back as the file
// keeps them, and a line that is not a list of ranges is refused with a box
// (answered with Enter) that names the day, the day keeping what it had.
TEST(SecondaryWindowKeys, TheOpeningHoursPageByKeyboard) {
  ScheduleSettings settings;
  OpeningHours hours;
  hours.Days[6] = *ParseDayRanges("11:00-14:00");
  SettingsWindow form(settings, nullptr, nullptr, &hours);
  form.ShowOpeningHours();
  QSignalSpy changed(&form, &SettingsWindow::OpeningHoursChanged);
  ShowActive(form);
  OpeningHoursPage* page = form.HoursPage();
  for (QWidget* control : page->findChildren<QWidget*>())
    EXPECT_TRUE(QRect(QPoint(), page->size()).contains(control->geometry()))
        << control->objectName().toStdString();
  EXPECT_EQ(page->FollowBox()->text(), "Seguir el horario de la tienda");
  EXPECT_FALSE(page->FollowBox()->isChecked());
  EXPECT_EQ(page->DayLabel(2)->text(), "Miércoles");
  EXPECT_EQ(page->DayField(2)->accessibleName(), "Horario del miércoles");
  EXPECT_EQ(page->DayLabel(2)->buddy(), page->DayField(2));
  EXPECT_EQ(page->DayField(6)->text(), "11:00-14:00");

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  ASSERT_EQ(form.Tabs()->currentWidget(), static_cast<QWidget*>(page));
  ASSERT_EQ(QApplication::focusWidget(), page->FollowBox());
  EXPECT_EQ(TabRound(), (std::vector<std::string>{"FollowHoursBox", "DayHours1", "DayHours2", "DayHours3",
                                                  "DayHours4", "DayHours5", "DayHours6", "DayHours7",
                                                  "Button1", "qt_tabwidget_tabbar"}));
  QTest::keyClick(page->FollowBox(), Qt::Key_Space);
  EXPECT_TRUE(hours.Follow);
  EXPECT_EQ(changed.count(), 1);

  QTest::keyClick(page->FollowBox(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page->DayField(0));
  QTest::keyClicks(page->DayField(0), " 10:00-14:00, 17:00-20:30");
  QTest::keyClick(page->DayField(0), Qt::Key_Tab);
  EXPECT_EQ(hours.Days[0], *ParseDayRanges("10:00-14:00,17:00-20:30"));
  EXPECT_EQ(page->DayField(0)->text(), "10:00-14:00,17:00-20:30");
  EXPECT_EQ(changed.count(), 2);

  // Tuesday: a range that crosses midnight is refused.
  ASSERT_EQ(QApplication::focusWidget(), page->DayField(1));
  QTest::keyClicks(page->DayField(1), "22:00-02:00");
  std::vector<QString> boxTexts;
  QTimer::singleShot(0, [&boxTexts] {
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000)) return;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxTexts.push_back(box->text());
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  QTest::keyClick(page->DayField(1), Qt::Key_Return);
  ASSERT_EQ(boxTexts.size(), 1u);
  EXPECT_TRUE(boxTexts[0].contains("El horario del martes no se entiende")) << boxTexts[0].toStdString();
  EXPECT_TRUE(boxTexts[0].contains("22:00-02:00")) << boxTexts[0].toStdString();
  EXPECT_TRUE(hours.Days[1].empty());
  EXPECT_EQ(page->DayField(1)->text(), "");
  // The keyboard goes back to the day once its window is active again
  // (the offscreen platform does not activate it by itself).
  EXPECT_EQ(form.focusWidget(), page->DayField(1));
  ShowActive(form);
  EXPECT_EQ(changed.count(), 2);
  // Emptied, Sunday is closed.
  page->DayField(6)->setFocus(Qt::TabFocusReason);
  page->DayField(6)->selectAll();
  QTest::keyClick(page->DayField(6), Qt::Key_Backspace);
  QTest::keyClick(page->DayField(6), Qt::Key_Return);
  EXPECT_TRUE(hours.Days[6].empty());
  EXPECT_EQ(changed.count(), 3);
  QTest::keyClick(page->DayField(6), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

TEST(SecondaryWindowKeys, InformationLinksCloseAndEscape) {
  RecordingLauncher launcher;
  InformationWindow form(launcher, nullptr);
  ShowActive(form);
  form.HoursPicture()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(TabRound(), (std::vector<std::string>{"Image1", "Image2", "Button1"}));
  form.HoursPicture()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.HoursPicture(), Qt::Key_Return);
  form.OrdersPicture()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.OrdersPicture(), Qt::Key_Space);
  ASSERT_EQ(launcher.urls.size(), 2u);
  EXPECT_TRUE(launcher.urls[0].path().endsWith(QStringLiteral("/horarios.html")));
  EXPECT_TRUE(launcher.urls[1].path().endsWith(QStringLiteral("/pedidos/index.html")));
  // A focused link shows the mark.
  form.CloseButton()->setFocus(Qt::TabFocusReason);
  const QImage plain = form.HoursPicture()->grab().toImage();
  form.HoursPicture()->setFocus(Qt::TabFocusReason);
  EXPECT_NE(form.HoursPicture()->grab().toImage(), plain);

  form.CloseButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.CloseButton(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(form.isVisible());
  ShowActive(form);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

TEST(SecondaryWindowKeys, BrowserTabEnterAndEscape) {
  PlayList list;
  RecordingErrors errors;
  LibraryBrowser form(BrowserKind::Tracks, list, errors);
  ShowActive(form);
  form.DriveList()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(TabRound(), (std::vector<std::string>{"DriveComboBox1", "DirectoryListBox1", "FileListBox1",
                                                  "SpeedButton1", "BitBtn1"}));
  form.DoneButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.DoneButton(), Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  // Escape from the file list, as from anywhere in the window.
  ShowActive(form);
  form.FileList()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.FileList(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
