// The six windows of a run: made in their fixed order, each with the owner it
// needs, and each deleted exactly once when the run's windows go.
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

#include "library/ui/library_browser.h"
#include "shell/about_window.h"
#include "shell/app_windows.h"
#include "shell/information_window.h"
#include "shell/main_window.h"
#include "shell/settings_window.h"
#include "widgets/main_window_support.h"

namespace {

TEST(AppWindowsTest, MadeInOrderWithTheirOwnersAndDeletedOnce) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  auto windows = std::make_unique<AppWindows>(fake.player, errors, launcher);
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
  // The load writes the settings and says so; the fields then show them.
  fake.player.Settings.TracksBetweenBreaks = 7;
  fake.player.Settings.AnnouncementsPerBreak = 3;
  emit windows.Main().SettingsLoaded();
  EXPECT_EQ(windows.Settings().TracksField()->Value(), 7);
  EXPECT_EQ(windows.Settings().AnnouncementsField()->Value(), 3);
}

}  // namespace
