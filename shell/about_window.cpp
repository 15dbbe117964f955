/*
 * Shows a frameless picture of 300 by 200 as soon as it is constructed and hides it on a timer or
 * on a click on the banner. The two labels handle no events of their own here: an event filter
 * turns moves over Image1 into showing or hiding Image2, and a click on Image2 into opening the
 * address. Hiding does not delete the window, which stays a child of the main one.
 */
#include "shell/about_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <build_settings.h>

#include "common/ui/pictures.h"
#include "shell/url_launcher.h"
#include "shell/window_placement.h"

AboutWindow::AboutWindow(UrlLauncher& launcher, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      launcher_(launcher) {
  setObjectName(QStringLiteral("TForm4"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(300, 200);
  // Keeps this window out of Qt's count of open windows, so it does not hold the program open
  // after the last of the others closes.
  setAttribute(Qt::WA_QuitOnClose, false);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 300, 200);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(Picture(QStringLiteral(":/pictures/about.png")));
  Image1->setCursor(Qt::WaitCursor);
  // Without tracking, moves would arrive only while a button is held.
  Image1->setMouseTracking(true);
  Image1->installEventFilter(this);

  // Image2 lies on top of Image1: while it is shown, the moves over rows 0..55
  // go to it, not to Image1, and it has no move handler, so it stays shown.
  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(0, 0, 300, 56);
  Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image2->setPixmap(Picture(QStringLiteral(":/pictures/about_banner.png")));
  Image2->setCursor(Qt::PointingHandCursor);
  Image2->installEventFilter(this);
  Image2->hide();

  Timer1 = new QTimer(this);
  Timer1->setInterval(7000);
  connect(Timer1, &QTimer::timeout, this, &AboutWindow::Timer1Timer);
  Timer1->start();

  ShowAndRaise(this, FirstPlace::Desktop);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1 && event->type() == QEvent::MouseMove) {
    Image1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().y());
  } else if (watched == Image2 && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The label that was pressed also gets the release made outside it, so dragging off the banner
    // cancels the click.
    if (mouse->button() == Qt::LeftButton && Image2->rect().contains(mouse->position().toPoint())) {
      Image2Click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// From below, row 49 shows the banner and row 52 does not.
void AboutWindow::Image1MouseMove(int y) { Image2->setVisible(y < 50); }

void AboutWindow::Image2Click() {
  // Hidden first, so the browser that opens is not covered by this window.
  hide();
  launcher_.Open(QUrl(QString::fromUtf8(tandemia::build::AboutSiteAddress)));
}

void AboutWindow::Timer1Timer() {
  // QTimer repeats by default; stopping it makes this happen once.
  Timer1->stop();
  hide();
}
