// The six windows of a run: the main window first and alone, the others once
// it is on the screen or when it first needs one, each with the owner it
// needs, and each deleted exactly once when the run's windows go.
#include <QApplication>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "library/ui/library_browser.h"
#include "shell/windows/about_window.h"
#include "shell/windows/app_windows.h"
#include "shell/windows/information_window.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_window.h"
#include "widgets/main_window_support.h"

namespace {

TEST(AppWindowsTest, MadeInOrderWithTheirOwnersAndDeletedOnce) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  auto windows = std::make_unique<AppWindows>(fake.player, errors, launcher);
  windows->MakeTheOthers();
  // The main window, the track browser and the settings window are made: the
  // one-time load is due at the strip's next tick.
  EXPECT_EQ(fake.player.Lifecycle.Now(), RunLifecycle::Stage::LoadDue);
  MainWindow* main = &windows->Main();
  EXPECT_EQ(windows->Settings().parentWidget(), main);
  EXPECT_EQ(windows->About().parentWidget(), main);
  EXPECT_EQ(windows->Information().parentWidget(), main);
  // A window-modal box on the main window must not block the browsers.
  EXPECT_EQ(windows->TrackBrowser().parentWidget(), nullptr);
  EXPECT_EQ(windows->AnnouncementBrowser().parentWidget(), nullptr);
  EXPECT_TRUE(windows->About().isVisible());
  EXPECT_FALSE(windows->Settings().isVisible());

  const QPointer<QWidget> all[] = {main,
                                   &windows->TrackBrowser(),
                                   &windows->Settings(),
                                   &windows->About(),
                                   &windows->Information(),
                                   &windows->AnnouncementBrowser()};
  windows.reset();
  for (const QPointer<QWidget>& w : all) EXPECT_TRUE(w.isNull());
}

TEST(AppWindowsTest, TheSettingsWindowsFieldsAreTheBreakSettings) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  AppWindows windows(fake.player, errors, launcher);
  windows.MakeTheOthers();
  // The load writes the settings and says so; the fields then show them.
  fake.player.Settings.TracksBetweenBreaks = 7;
  fake.player.Settings.AnnouncementsPerBreak = 3;
  emit windows.Main().SettingsLoaded();
  EXPECT_EQ(windows.Settings().TracksField()->Value(), 7);
  EXPECT_EQ(windows.Settings().AnnouncementsField()->Value(), 3);
}

// The windows a top-level list shows, but for `main`.
QStringList OtherWindows(const QWidget* main) {
  QStringList names;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main && w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
        !w->objectName().isEmpty())
      names << w->objectName();
  names.sort();
  return names;
}

const QWidget* TopLevel(const char* name) {
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

TEST(AppWindowsTest, OnlyTheMainWindowIsMadeBeforeItIsOnTheScreen) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  AppWindows windows(fake.player, errors, launcher);
  EXPECT_FALSE(windows.OthersMade());
  EXPECT_EQ(OtherWindows(&windows.Main()), QStringList());
  // Nothing is loaded before the settings window can bound what the load reads.
  EXPECT_EQ(fake.player.Lifecycle.Now(), RunLifecycle::Stage::Starting);
  windows.MakeTheOthers();
  EXPECT_EQ(OtherWindows(&windows.Main()), QStringList({"TForm2", "TForm3", "TForm4", "TForm5", "TForm6"}));
  // A second call makes nothing more.
  const SettingsWindow* settings = &windows.Settings();
  windows.MakeTheOthers();
  EXPECT_EQ(&windows.Settings(), settings);
  EXPECT_EQ(OtherWindows(&windows.Main()).size(), 5);
}

// Whatever comes first, the map's follow-up or the main window's own need,
// the windows are there when they are wanted: the load at the strip's tick
// finds the settings window, and a button shows its window at the first
// press.
TEST(AppWindowsTest, TheMainWindowMakesTheOthersWhenItFirstNeedsThem) {
  struct Need {
    const char* what;
    std::function<void(MainWindow&)> act;
    const char* shown;  // the window then on the screen, besides the about window
  };
  const Need needs[] = {
      {"the strip's tick", [](MainWindow& w) { w.OnStripTick(); }, nullptr},
      {"CONFIGURACIÓN", [](MainWindow& w) { w.SettingsButton()->click(); }, "TForm3"},
      {"AGREGAR TEMAS", [](MainWindow& w) { w.AddTracksButton()->click(); }, "TForm2"},
      {"AGREGAR LOCUCION", [](MainWindow& w) { w.AddAnnouncementsButton()->click(); }, "TForm6"},
      {"más información", [](MainWindow& w) { w.InformationButton()->click(); }, "TForm5"},
  };
  for (const Need& need : needs) {
    SCOPED_TRACE(need.what);
    FakePlayer fake;
    RecordingErrors errors;
    RecordingLauncher launcher;
    AppWindows windows(fake.player, errors, launcher);
    need.act(windows.Main());
    ASSERT_TRUE(windows.OthersMade());
    if (need.shown) {
      const QWidget* shown = TopLevel(need.shown);
      ASSERT_NE(shown, nullptr);
      EXPECT_TRUE(shown->isVisible());
    } else {
      // The load ran with the settings window there to take its settings.
      EXPECT_EQ(fake.player.Lifecycle.Now(), RunLifecycle::Stage::Running);
    }
  }
}

}  // namespace
