// The error box: a modal message box titled "Tandemia" with the error icon and
// one "Aceptar" button. The timers keep firing in its loop, so a tick may report
// again while a box is open; such a report is not stacked on the open box. It
// waits and is shown when the open box has been answered, unless the same text
// is already on screen or waiting (the same fault reported by every tick is
// shown once).
#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <string>

#include "shell/error_report.h"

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
  // `owner` is the window the box is centred on (may be null).
  explicit ErrorBox(QWidget* owner = nullptr);

  void Report(const std::string& text) override;

  // The box on screen, or null.
  QMessageBox* OpenBox() const;
  // Boxes shown so far.
  int ShownCount() const { return shown_; }

 private:
  QPointer<QWidget> owner_;
  QPointer<QMessageBox> box_;
  std::string showing_;
  std::deque<std::string> waiting_;
  int shown_ = 0;
};
