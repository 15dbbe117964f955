#include "shell/windows/app_windows.h"

#include "library/ui/library_browser.h"
#include "playback/core/scheduler.h"
#include "shell/player/central_folder_follower.h"
#include "shell/player/opening_hours_keeper.h"
#include "shell/player/player.h"
#include "shell/player/schedule_store.h"
#include "shell/windows/about_window.h"
#include "shell/windows/information_window.h"
#include "shell/windows/main_window.h"
#include "shell/windows/schedule_rows.h"
#include "shell/windows/settings_window.h"

AppWindows::AppWindows(Player& player, ErrorReporter& errors, UrlLauncher& launcher)
    : player_(player),
      errors_(errors),
      launcher_(launcher) {
  main_ = std::make_unique<MainWindow>(player, errors, launcher);
  main_->SetWindowsMaker([this] { MakeTheOthers(); });
}

void AppWindows::MakeTheOthers() {
  if (OthersMade()) return;
  main_->SetWindowsMaker(nullptr);
  trackBrowser_ = std::make_unique<LibraryBrowser>(BrowserKind::Tracks, player_.Tracks, errors_);
  settings_ = new SettingsWindow(player_.Settings, main_.get(), &player_.Levels, &player_.Hours);
  QObject::connect(main_.get(), &MainWindow::SettingsLoaded, settings_, &SettingsWindow::ShowSettings);
  QObject::connect(settings_, &SettingsWindow::LevellingToggled, main_.get(), [this](bool on) {
    if (player_.Levelling) player_.Levelling->SetMeasuring(on);
  });
  OpeningHoursKeeper& hours = main_->Hours();
  QObject::connect(&hours, &OpeningHoursKeeper::HoursLoaded, settings_, &SettingsWindow::ShowOpeningHours);
  QObject::connect(settings_, &SettingsWindow::OpeningHoursChanged, &hours,
                   &OpeningHoursKeeper::HoursChanged);
  settings_->BindChain(player_.Chain, errors_);
  // The announcement list follows the central folder once the load has read
  // cadena.ini, and whenever the settings window takes another.
  auto* follower = new CentralFolderFollower(player_.Announcements, main_->Schedule(), errors_, main_.get());
  const auto follow = [this, follower] { follower->Follow(player_.Chain); };
  QObject::connect(main_.get(), &MainWindow::SettingsLoaded, follower, follow);
  QObject::connect(settings_, &SettingsWindow::ChainSettingsChanged, follower, follow);
  // While it follows one, the spots air as the central folder's
  // programacion.csv schedules them, and otherwise as the shop's own does.
  QObject::connect(follower, &CentralFolderFollower::FollowingChanged, main_.get(),
                   [this, follower](bool on) {
                     const SpotSchedules& schedules = on ? follower->Schedules() : player_.Schedules;
                     main_->Schedule().SetSpotSchedules(&schedules, LocalTimeNow);
                     main_->SpotScheduleRows()->Use(schedules);
                   });
  // The one-time load needs no window made after these three.
  player_.Lifecycle.WindowsMade();
  about_ = new AboutWindow(launcher_, main_.get());
  information_ = new InformationWindow(launcher_, main_.get());
  announcementBrowser_ =
      std::make_unique<LibraryBrowser>(BrowserKind::Announcements, player_.Announcements, errors_);
  main_->SetWindows(trackBrowser_.get(), settings_, information_, announcementBrowser_.get());
}

AppWindows::~AppWindows() {
  announcementBrowser_.reset();
  trackBrowser_.reset();
  main_.reset();  // and with it the settings, about and information windows
}
