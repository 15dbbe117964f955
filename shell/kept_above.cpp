#include "shell/kept_above.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

KeptAbove::KeptAbove(QWidget* box) : box_(box) { qApp->installEventFilter(this); }

KeptAbove::~KeptAbove() { qApp->removeEventFilter(this); }

bool KeptAbove::eventFilter(QObject* watched, QEvent* event) {
  if (!box_ || !watched->isWidgetType()) return false;
  const QEvent::Type type = event->type();
  if (watched == box_ && type == QEvent::Show) {
    // Asked once the show has been handled: the window system may map the
    // box only then, and Qt activates a window that is not mapped yet once it is.
    QTimer::singleShot(0, box_, [box = box_] {
      if (box && box->isVisible()) {
        box->raise();
        box->activateWindow();
      }
    });
  } else if (type == QEvent::WindowActivate && watched != box_ && box_->isVisible()) {
    auto* window = static_cast<QWidget*>(watched);
    // The window now in front stays the active one; the box goes above it.
    if (window->isWindow()) box_->raise();
  }
  return false;
}
