/*
 * Builds a fixed-size frameless window from two stacked picture labels and drives it with an event
 * filter and a timer. The constructor starts the timer and shows the window itself, so its maker
 * has no show call to make. Mouse events of both labels pass through eventFilter: moves over the
 * lower picture show or hide the banner, and a left release on the banner opens the address. The
 * click and the timer both leave the window hidden, not deleted.
 */
#include "shell/windows/about_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <build_settings.h>

#include "common/ui/pictures.h"
#include "shell/process/url_launcher.h"
#include "shell/windows/window_placement.h"

AboutWindow::AboutWindow(UrlLauncher& launcher, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      launcher_(launcher) {
  setObjectName(QStringLiteral("TForm4"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(300, 200);
  setAttribute(Qt::WA_QuitOnClose, false);

  aboutPicture_ = new QLabel(this);
  aboutPicture_->setObjectName(QStringLiteral("Image1"));
  aboutPicture_->setGeometry(0, 0, 300, 200);
  aboutPicture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  aboutPicture_->setPixmap(Picture(QStringLiteral(":/pictures/about.png")));
  aboutPicture_->setCursor(Qt::WaitCursor);
  // Without tracking, a label receives moves only while a button is held, and hovering would not
  // bring up the banner.
  aboutPicture_->setMouseTracking(true);
  aboutPicture_->installEventFilter(this);

  // The banner lies on top of the picture: while it is shown, the moves over
  // rows 0..55 go to it, not to the picture, and it has no move handler, so
  // it stays shown.
  banner_ = new QLabel(this);
  banner_->setObjectName(QStringLiteral("Image2"));
  banner_->setGeometry(0, 0, 300, 56);
  banner_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  banner_->setPixmap(Picture(QStringLiteral(":/pictures/about_banner.png")));
  banner_->setCursor(Qt::PointingHandCursor);
  banner_->installEventFilter(this);
  banner_->hide();

  hideTimer_ = new QTimer(this);
  hideTimer_->setInterval(7000);
  connect(hideTimer_, &QTimer::timeout, this, &AboutWindow::OnHideTick);
  hideTimer_->start();

  ShowAndRaise(this, FirstPlace::Desktop);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == aboutPicture_ && event->type() == QEvent::MouseMove) {
    OnPictureMoved(static_cast<QMouseEvent*>(event)->position().toPoint().y());
  } else if (watched == banner_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Qt sends the release to the label that was pressed, even when the pointer has left it, so
    // dragging off the banner before letting go cancels the click.
    if (mouse->button() == Qt::LeftButton && banner_->rect().contains(mouse->position().toPoint())) {
      OnBannerClicked();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Row 49 shows the banner, row 50 does not.
void AboutWindow::OnPictureMoved(int y) { banner_->setVisible(y < 50); }

void AboutWindow::OnBannerClicked() {
  // Hidden first, so the browser that opens is not covered by this window.
  hide();
  launcher_.Open(QUrl(QString::fromUtf8(tandemia::build::AboutSiteAddress)));
}

void AboutWindow::OnHideTick() {
  // A QTimer repeats unless stopped; left running, it would hide the window again every 7000 ms if
  // it were shown later.
  hideTimer_->stop();
  hide();
}
