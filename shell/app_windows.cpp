#include "shell/app_windows.h"

#include "library/ui/library_browser.h"
#include "shell/about_window.h"
#include "shell/information_window.h"
#include "shell/main_window.h"
#include "shell/player.h"
#include "shell/settings_window.h"

AppWindows::AppWindows(Player& player, ErrorReporter& errors, UrlLauncher& launcher) {
  form1_ = std::make_unique<TForm1>(player, errors, launcher);
  form2_ = std::make_unique<TForm2>(player.Tracks, errors);
  form3_ = new TForm3(player.Settings, form1_.get());
  // The one-time load needs no window made after these three.
  player.Lifecycle.WindowsMade();
  QObject::connect(form1_.get(), &TForm1::SettingsLoaded, form3_, &TForm3::ShowSettings);
  form4_ = new TForm4(launcher, form1_.get());
  form5_ = new TForm5(launcher, form1_.get());
  form6_ = std::make_unique<TForm6>(player.Announcements, errors);
  form1_->SetWindows(form2_.get(), form3_, form5_, form6_.get());
}

AppWindows::~AppWindows() {
  form6_.reset();
  form2_.reset();
  form1_.reset();  // and with it TForm3, TForm4 and TForm5
}
