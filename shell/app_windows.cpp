#include "shell/app_windows.h"

#include "library/ui/library_browser.h"
#include "playback/core/scheduler.h"
#include "shell/about_window.h"
#include "shell/central_folder_follower.h"
#include "shell/information_window.h"
#include "shell/main_window.h"
#include "shell/player.h"
#include "shell/settings_window.h"

AppWindows::AppWindows(Player& player, ErrorReporter& errors, UrlLauncher& launcher) {
  main_ = std::make_unique<MainWindow>(player, errors, launcher);
  trackBrowser_ = std::make_unique<LibraryBrowser>(BrowserKind::Tracks, player.Tracks, errors);
  settings_ = new SettingsWindow(player.Settings, main_.get(), &player.Levels);
  QObject::connect(main_.get(), &MainWindow::SettingsLoaded, settings_, &SettingsWindow::ShowSettings);
  QObject::connect(settings_, &SettingsWindow::LevellingToggled, main_.get(), [&player](bool on) {
    if (player.Levelling) player.Levelling->SetMeasuring(on);
  });
  settings_->BindChain(player.Chain, errors);
  // The announcement list follows the central folder once the load has read
  // cadena.ini, and whenever the settings window takes another.
  auto* follower = new CentralFolderFollower(player.Announcements, main_->Schedule(), errors, main_.get());
  const auto follow = [follower, &player] { follower->Follow(player.Chain); };
  QObject::connect(main_.get(), &MainWindow::SettingsLoaded, follower, follow);
  QObject::connect(settings_, &SettingsWindow::ChainSettingsChanged, follower, follow);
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
