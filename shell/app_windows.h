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

class ErrorReporter;
class Player;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class UrlLauncher;

class AppWindows {
 public:
  // Makes TForm1 to TForm6 in that order. The about window shows itself as it
  // is made; the others are hidden until shown.
  AppWindows(Player& player, ErrorReporter& errors, UrlLauncher& launcher);
  ~AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  TForm1& Main() const { return *form1_; }
  TForm2& TrackBrowser() const { return *form2_; }
  TForm3& Settings() const { return *form3_; }
  TForm4& About() const { return *form4_; }
  TForm5& Information() const { return *form5_; }
  TForm6& AnnouncementBrowser() const { return *form6_; }

 private:
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm6> form6_;
  // Children of form1_, deleted by it.
  TForm3* form3_ = nullptr;
  TForm4* form4_ = nullptr;
  TForm5* form5_ = nullptr;
};
