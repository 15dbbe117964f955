#include "shell/app_windows.h"

#include "library/ui/library_browser.h"
#include "shell/about_window.h"
#include "shell/information_window.h"
#include "shell/main_window.h"
#include "shell/opening_hours_keeper.h"
#include "shell/player.h"
#include "shell/settings_window.h"

AppWindows::AppWindows(Player& player, ErrorReporter& errors, UrlLauncher& launcher) {
  main_ = std::make_unique<MainWindow>(player, errors, launcher);
  trackBrowser_ = std::make_unique<LibraryBrowser>(BrowserKind::Tracks, player.Tracks, errors);
  settings_ = new SettingsWindow(player.Settings, main_.get(), &player.Levels, &player.Hours);
  QObject::connect(main_.get(), &MainWindow::SettingsLoaded, settings_, &SettingsWindow::ShowSettings);
  QObject::connect(settings_, &SettingsWindow::LevellingToggled, main_.get(), [&player](bool on) {
    if (player.Levelling) player.Levelling->SetMeasuring(on);
  });
  OpeningHoursKeeper& hours = main_->Hours();
  QObject::connect(&hours, &OpeningHoursKeeper::HoursLoaded, settings_, &SettingsWindow::ShowOpeningHours);
  QObject::connect(settings_, &SettingsWindow::OpeningHoursChanged, &hours,
                   &OpeningHoursKeeper::HoursChanged);
  // The one-time load needs no window made after these three.
  player.Lifecycle.WindowsMade();
  about_ = new AboutWindow(launcher, main_.get());
  information_ = new InformationWindow(launcher, main_.get());
  announcementBrowser_ =
      std::make_unique<LibraryBrowser>(BrowserKind::Announcements, player.Announcements, errors);
  main_->SetWindows(trackBrowser_.get(), settings_, information_, announcementBrowser_.get());
}

AppWindows::~AppWindows() {
  announcementBrowser_.reset();
  trackBrowser_.reset();
  main_.reset();  // and with it the settings, about and information windows
}
