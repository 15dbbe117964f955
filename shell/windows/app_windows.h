// The six windows of a run, made once in their fixed order and deleted at the
// end of the program.
//
// Only the main window is made with the run: the others, which the first
// paint does not show, are made once it is on the screen (MakeTheOthers), or
// sooner when the main window first needs one of them (a button, the
// one-time load), so that nothing but the main window holds up its map.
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
  // Makes the main window, hidden.
  AppWindows(Player& player, ErrorReporter& errors, UrlLauncher& launcher);
  ~AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  // Makes the track browser, the settings, about and information windows and
  // the announcement browser, in that order, unless they are made already.
  // The about window shows itself above the main window as it is made; the
  // others are hidden until shown.
  void MakeTheOthers();
  bool OthersMade() const { return settings_ != nullptr; }

  MainWindow& Main() const { return *main_; }
  // These four once the others are made.
  LibraryBrowser& TrackBrowser() const { return *trackBrowser_; }
  SettingsWindow& Settings() const { return *settings_; }
  AboutWindow& About() const { return *about_; }
  InformationWindow& Information() const { return *information_; }
  LibraryBrowser& AnnouncementBrowser() const { return *announcementBrowser_; }

 private:
  Player& player_;
  ErrorReporter& errors_;
  UrlLauncher& launcher_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<LibraryBrowser> trackBrowser_;
  std::unique_ptr<LibraryBrowser> announcementBrowser_;
  // Children of main_, deleted by it.
  SettingsWindow* settings_ = nullptr;
  AboutWindow* about_ = nullptr;
  InformationWindow* information_ = nullptr;
};
