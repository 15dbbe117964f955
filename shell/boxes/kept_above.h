// The program's boxes (the error box, the questions) in front of its windows.
// While a box is shown, it takes the keyboard as it appears, also where no
// window manager gives a new window the focus, so that Enter answers it; and
// whenever another window of the program is activated (clicked under a window
// manager, or shown by a button), the box is raised above it again, so that
// no window of the program covers a box that waits for an answer.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class KeptAbove : public QObject {
 public:
  // For as long as this lives; `box` is shown afterwards.
  explicit KeptAbove(QWidget* box);
  ~KeptAbove() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> box_;
};
