// The six windows of a run, made once in their fixed order and deleted at the
// end of the program.
//
// Who owns which: the settings, about and information windows are children of
// the main window (they stay above it and are placed over it), so the main
// window deletes them with itself. The two browsers have no parent (a
// window-modal box on the main window must not block them) and are owned
// here. The destructor deletes the browsers first, then the main window with
// its children; nothing else deletes a window, and no order of declaration
// anywhere is relied on.
#pragma once

#include <memory>

class AboutWindow;
class ErrorReporter;
class InformationWindow;
class LibraryBrowser;
class MainWindow;
class Player;
class SettingsWindow;
class UrlLauncher;

class AppWindows {
 public:
  // Makes the main window, the track browser, the settings, about and
  // information windows and the announcement browser, in that order. The about
  // window shows itself as it is made; the others are hidden until shown.
  AppWindows(Player& player, ErrorReporter& errors, UrlLauncher& launcher);
  ~AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  MainWindow& Main() const { return *main_; }
  LibraryBrowser& TrackBrowser() const { return *trackBrowser_; }
  SettingsWindow& Settings() const { return *settings_; }
  AboutWindow& About() const { return *about_; }
  InformationWindow& Information() const { return *information_; }
  LibraryBrowser& AnnouncementBrowser() const { return *announcementBrowser_; }

 private:
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<LibraryBrowser> trackBrowser_;
  std::unique_ptr<LibraryBrowser> announcementBrowser_;
  // Children of main_, deleted by it.
  SettingsWindow* settings_ = nullptr;
  AboutWindow* about_ = nullptr;
  InformationWindow* information_ = nullptr;
};
