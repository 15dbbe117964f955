#include "shell/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
const char* const PlacedProperty = "tandemiaPlaced";
}

void CentreOnDesktop(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect desk = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const int left = std::max(0, (desk.width() - window->width()) / 2);
  const int top = std::max(0, (desk.height() - window->height()) / 2);
  // The screen's own origin is added, since a second screen may start at x = 1920.
  window->move(desk.x() + left, desk.y() + top);
}

void CentreOver(QWidget* window, const QWidget* owner) {
  if (!owner) {
    CentreOnDesktop(window);
    return;
  }
  // While a window manager maps or restores the owner, Qt may for a moment hold
  // a size of 1x1 for it; the owner is never smaller than its least size.
  QRect frame = owner->frameGeometry();
  const QSize margins = frame.size() - owner->size();
  frame.setSize(owner->size().expandedTo(owner->minimumSize()) + margins);
  const int left = std::max(0, frame.left() + (frame.width() - window->width()) / 2);
  const int top = std::max(0, frame.top() + (frame.height() - window->height()) / 2);
  window->move(left, top);
}

void ShowAndRaise(QWidget* window, FirstPlace place, const QWidget* owner) {
  if (!window->property(PlacedProperty).toBool()) {
    if (place == FirstPlace::Desktop)
      CentreOnDesktop(window);
    else
      CentreOver(window, owner);
    window->setProperty(PlacedProperty, true);
  }
  window->show();
  window->raise();
  window->activateWindow();
}
