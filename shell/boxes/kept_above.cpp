#include "shell/boxes/kept_above.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Raises `box`. Where a window manager frames the box, it may raise a box
// that is modal to the main window only within the main window's layer,
// beneath the windows that stay on top: the program's own go beneath the box.
// (Without a window manager, which never restacks a window by itself, a
// lowered window would go beneath the main window too.)
void BringForward(QWidget* box) {
  box->raise();
  if (box->frameGeometry() == box->geometry()) return;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != box && window->isVisible() && (window->windowFlags() & Qt::WindowStaysOnTopHint) &&
        !window->inherits("QMessageBox"))
      window->lower();
  }
}

// Whether the modal `box` blocks `window`: the window it waits on, or one of
// that window's own windows.
bool Blocked(const QWidget* window, const QWidget* box) {
  if (box->windowModality() == Qt::ApplicationModal) return true;
  const QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
  for (const QWidget* w = window; w && owner; w = w->parentWidget())
    if (w == owner) return true;
  return false;
}

}  // namespace

KeptAbove::KeptAbove(QWidget* box) : box_(box) { qApp->installEventFilter(this); }

KeptAbove::~KeptAbove() { qApp->removeEventFilter(this); }

bool KeptAbove::eventFilter(QObject* watched, QEvent* event) {
  if (!box_ || !watched->isWidgetType()) return false;
  const QEvent::Type type = event->type();
  auto* window = static_cast<QWidget*>(watched);
  if (watched == box_ && type == QEvent::Show) {
    // Asked once the show has been handled: the window system may map the
    // box only then, and Qt activates a window that is not mapped yet once it is.
    QTimer::singleShot(0, box_, [box = box_] {
      if (box && box->isVisible()) {
        box->raise();
        box->activateWindow();
      }
    });
  } else if (type == QEvent::WindowActivate && window->isWindow() && box_->isVisible()) {
    // The window now in front stays the active one; the box goes above it.
    BringForward(box_);
    // A window that the box blocks is of no use while it waits (a window
    // manager may still give it the focus): the keyboard goes back to the box.
    if (window != box_ && box_->isModal() && Blocked(window, box_)) box_->activateWindow();
  }
  return false;
}
