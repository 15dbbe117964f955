#include "shell/windows/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "shell/windows/information_window.h"
#include "shell/windows/main_window_places.h"

namespace {
const char* const PlacedProperty = "tandemiaPlaced";

QRect AvailableArea(const QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// `window` at `left`, `top`, moved the least that puts it wholly on the
// available area; a window larger than the area lies at its top left.
void MoveWithin(QWidget* window, int left, int top) {
  const QRect area = AvailableArea(window);
  // The frame a window manager adds, once it is known.
  const QSize outer = window->frameGeometry().size().expandedTo(window->size());
  left = std::max(area.left(), std::min(left, area.left() + area.width() - outer.width()));
  top = std::max(area.top(), std::min(top, area.top() + area.height() - outer.height()));
  window->move(left, top);
}

// A window manager's frame is known only once the window lies in it, after
// the first show: at the window's first expose it is centred over its owner
// again, frame included, as the formula means. Without a frame it stays.
class CentreWhenFramed : public QObject {
 public:
  CentreWhenFramed(QWidget* window, const QWidget* owner) : QObject(window), window_(window), owner_(owner) {
    window->windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Expose || !window_ || !window_->windowHandle() ||
        !window_->windowHandle()->isExposed())
      return false;
    watched->removeEventFilter(this);
    if (owner_ && window_->frameGeometry().size() != window_->size()) CentreOver(window_, owner_);
    deleteLater();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<const QWidget> owner_;
};

}  // namespace

void CentreOnDesktop(QWidget* window) {
  const QRect desk = AvailableArea(window);
  MoveWithin(window, desk.x() + (desk.width() - window->width()) / 2,
             desk.y() + (desk.height() - window->height()) / 2);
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
  // The window's own frame, once it is known, is centred with it.
  const QSize outer = window->frameGeometry().size().expandedTo(window->size());
  MoveWithin(window, frame.left() + (frame.width() - outer.width()) / 2,
             frame.top() + (frame.height() - outer.height()) / 2);
}

void ShowAndRaise(QWidget* window, FirstPlace place, const QWidget* owner) {
  const bool first = !window->property(PlacedProperty).toBool();
  if (first) {
    if (place == FirstPlace::Desktop)
      CentreOnDesktop(window);
    else
      CentreOver(window, owner);
    window->setProperty(PlacedProperty, true);
  }
  window->show();
  if (first && place == FirstPlace::OverOwnerWithFrame && owner && window->windowHandle())
    new CentreWhenFramed(window, owner);
  window->raise();
  window->activateWindow();
}

double ScaleFactorThatFits(QSize available, QSize needed, double deviceRatio, double qtScale) {
  if (available.width() >= needed.width() && available.height() >= needed.height()) return 0;
  if (deviceRatio <= 1 || needed.isEmpty() || qtScale <= 0) return 0;
  const double fit = std::min(static_cast<double>(available.width()) / needed.width(),
                              static_cast<double>(available.height()) / needed.height());
  // The whole-pixel sizes Qt makes of the scaled ones stay inside the area.
  const double ratio = std::max(1.0, std::floor(deviceRatio * fit * 100.0 + 1e-9) / 100.0);
  if (ratio >= deviceRatio) return 0;
  return std::floor(qtScale * ratio / deviceRatio * 100.0 + 1e-9) / 100.0;
}

ScaleChoice ScaleToFit(const QScreen* screen) {
  if (!screen) return {};
  // The tallest window is the main window, the widest the information
  // window; every other window is smaller than both.
  const QRect main = [] {
    const ControlPlace form = MainWindowPlace("Form1");
    return QRect(form.Left, form.Top, form.Width, form.Height);
  }();
  const QSize needed(std::max(main.width(), InformationWindow::Width),
                     std::max(main.height(), InformationWindow::Height));
  // Read as Qt reads it, whatever the locale.
  bool given = false;
  const double set = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
  const double qtScale = given && set > 0 ? set : 1.0;
  const double chosen =
      ScaleFactorThatFits(screen->availableGeometry().size(), needed, screen->devicePixelRatio(), qtScale);
  if (chosen <= 0) return {};
  const QSize pixels = screen->availableGeometry().size() * screen->devicePixelRatio();
  const double ratio = screen->devicePixelRatio();
  const std::string told =
      "tandemia: a escala " + Hundredths(ratio) + " las ventanas (" +
      std::to_string(std::lround(needed.width() * ratio)) + "x" +
      std::to_string(std::lround(needed.height() * ratio)) + ") no caben en la pantalla (" +
      std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()) +
      " disponibles); se usa QT_SCALE_FACTOR=" + Hundredths(chosen) + ", la mayor escala con la que caben\n";
  return {chosen, told};
}

std::string Hundredths(double value) {
  const long hundredths = std::lround(value * 100.0);
  const std::string cents = std::to_string(hundredths % 100);
  return std::to_string(hundredths / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}
