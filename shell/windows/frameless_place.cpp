#include "shell/windows/frameless_place.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* Connection() {
  const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The program's frameless top-level widget shown in X window `id`, if any.
QWidget* FramelessWidgetOf(xcb_window_t id) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const QWindow* window = widget->windowHandle();
    if (window && window->handle() && window->winId() == id &&
        (widget->windowFlags() & Qt::FramelessWindowHint) &&
        !(widget->windowFlags() & Qt::BypassWindowManagerHint) && widget->windowType() != Qt::Popup &&
        widget->windowType() != Qt::ToolTip)
      return widget;
  }
  return nullptr;
}

bool IsRoot(xcb_connection_t* connection, xcb_window_t id) {
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
    if (it.data->root == id) return true;
  return false;
}

// Asks the window manager for the place the program gave `widget`: the
// widget's own position, which Qt keeps as the program set it.
void AskForPlace(QWidget* widget) {
  xcb_connection_t* connection = Connection();
  if (!connection || !widget->windowHandle()) return;
  const QPoint place = widget->pos() * widget->devicePixelRatio();
  const std::uint32_t values[] = {static_cast<std::uint32_t>(place.x()),
                                  static_cast<std::uint32_t>(place.y())};
  xcb_configure_window(connection, static_cast<xcb_window_t>(widget->windowHandle()->winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(connection);
}

}  // namespace

FramelessPlace::FramelessPlace() {
  if (Connection()) qApp->installNativeEventFilter(this);
}

FramelessPlace::~FramelessPlace() {
  if (qApp) qApp->removeNativeEventFilter(this);
}

bool FramelessPlace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_REPARENT_NOTIFY) return false;
  const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
  // Taken into a frame; a window put back on the root is being let go.
  if (IsRoot(Connection(), reparent->parent)) return false;
  QWidget* widget = FramelessWidgetOf(reparent->window);
  if (!widget) return false;
  // After Qt has handled the events before this one.
  QTimer::singleShot(0, widget, [widget] { AskForPlace(widget); });
  return false;
}
