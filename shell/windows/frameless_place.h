// Where a frameless window lies, as Qt believes it, under a window manager.
//
// Qt learns a top-level window's place from the ConfigureNotify events the X
// server sends it. The first one, for the program's own placement, is handled
// once the window manager has already put the window into a frame of its own
// but has not yet moved that frame: Qt asks the server where the window lies
// and hears 0,0. The manager then moves the frame to the asked place; the
// window has not moved inside its frame, and it lies where it asked to be, so
// no further ConfigureNotify comes (openbox sends none), and Qt believes the
// window lies at 0,0 until it is first dragged: menus and boxes placed from
// it open far from it.
//
// This filter asks the manager once more for the place the program gave each
// frameless window, as soon as the manager has taken it into its frame: a
// request for a place that the window holds already is answered with a
// synthetic ConfigureNotify, from which Qt learns where the window is. A
// window with the manager's own frame is left alone (the manager tells it
// where its frame put it), and without a manager nothing is reparented.
#pragma once

#include <QAbstractNativeEventFilter>

class FramelessPlace : public QAbstractNativeEventFilter {
 public:
  // Installed on the application for as long as this lives; does nothing
  // where the windows are not X11 ones.
  FramelessPlace();
  ~FramelessPlace() override;
  FramelessPlace(const FramelessPlace&) = delete;
  FramelessPlace& operator=(const FramelessPlace&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};
