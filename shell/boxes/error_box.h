// The error box: a message box titled "Tandemia" with the error icon and one
// "Aceptar" button. Report waits until the box has been answered, but the box
// holds no window still: the timers go on firing, and the user can still stop
// the playback or close the player while it is open.
//
// Reports that arrive while a box is open are not stacked on it. They are
// gathered into the one box that follows it, which shows the first few of
// them and how many more came, so at most one box ever waits however many
// files fail. A text that is already on screen or already gathered is not
// gathered again (the same fault reported by every tick is shown once).
//
// A box shows a bounded text: a longer one is cut in the middle, with "…",
// keeping its head and its tail, so that laying out a huge text (a damaged
// list row of megabytes) never holds the window still.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/ui/error_report.h"

class QMessageBox;
class QWidget;

// `text` with a full stop added when its last character sorts after ".".
std::string WithFullStop(const std::string& text);

// Hands `text` to `errors` once control is back in the event loop. For a
// report raised in the middle of a device operation (the device's one-time
// warning comes from inside Open, during a scheduler tick): a box opened there
// would run the ticks of its loop inside the unfinished one.
void ReportLater(ErrorReporter& errors, std::string text);

class ErrorBox : public ErrorReporter {
 public:
  // How much of one report a box shows.
  static constexpr std::size_t MaxCharacters = 1000;
  static constexpr std::size_t MaxLines = 24;
  // A box that gathers several reports shows this many, each cut shorter.
  static constexpr std::size_t GatheredShown = 5;
  static constexpr std::size_t GatheredMaxCharacters = 200;
  static constexpr std::size_t GatheredMaxLines = 3;

  // `owner` is the window the box is centred on (may be null).
  explicit ErrorBox(QWidget* owner = nullptr);

  void Report(const std::string& text) override;

  // The box on screen, or null.
  QMessageBox* OpenBox() const;
  // Boxes shown so far.
  int ShownCount() const { return shown_; }

 private:
  // Keeps `text` for the next box unless it is on screen or already there.
  void Gather(const std::string& text);
  // The text of the next box, from what was gathered; empty when nothing was.
  std::string TakeGathered();
  // Shows `text` and waits for the answer; false when the wait ended without
  // one (the application is ending).
  bool ShowAndWait(const std::string& text);

  QPointer<QWidget> owner_;
  QPointer<QMessageBox> box_;
  std::string showing_;
  std::vector<std::string> gathered_;     // the first GatheredShown, cut
  std::size_t gatheredMore_ = 0;          // how many more came
  std::unordered_set<std::size_t> seen_;  // hashes of everything gathered
  int shown_ = 0;
};
