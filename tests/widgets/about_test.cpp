// The about window: shown at creation, the banner that follows the pointer,
// the click that hides before it opens the maker's site, and the timer.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <build_settings.h>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

#include "shell/process/url_launcher.h"
#include "shell/windows/about_window.h"

namespace {

class RecordingLauncher : public UrlLauncher {
 public:
  void Open(const QUrl& url) override {
    urls.push_back(url);
    if (onOpen) onOpen();
  }
  std::vector<QUrl> urls;
  std::function<void()> onOpen;
};

// A mouse event goes to the topmost visible control under the pointer, as the
// window system would deliver it.
void SendMouse(QWidget& window, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::NoButton) {
  QWidget* target = window.childAt(point);
  ASSERT_NE(target, nullptr);
  const QPoint local = target->mapFrom(&window, point);
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, QPointF(local), target->mapToGlobal(QPointF(local)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

TEST(AboutWindowTest, ShowsItselfCentredOnTheDesktopAtCreation) {
  RecordingLauncher launcher;
  AboutWindow form(launcher, nullptr);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "About");
  EXPECT_EQ(form.size(), QSize(300, 200));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  const QRect desk = form.screen()->geometry();
  EXPECT_EQ(form.pos(), desk.topLeft() + QPoint((desk.width() - 300) / 2, (desk.height() - 200) / 2));

  EXPECT_EQ(form.AboutPicture()->geometry(), QRect(0, 0, 300, 200));
  EXPECT_EQ(form.AboutPicture()->cursor().shape(), Qt::WaitCursor);
  EXPECT_TRUE(form.AboutPicture()->hasMouseTracking());
  EXPECT_EQ(form.Banner()->geometry(), QRect(0, 0, 300, 56));
  EXPECT_EQ(form.Banner()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(form.Banner()->isVisible());
  EXPECT_EQ(form.HideTimer()->interval(), 7000);
  EXPECT_TRUE(form.HideTimer()->isActive());
  EXPECT_TRUE(launcher.urls.empty());
}

// Rows 0..49 of the picture show the banner, rows 56 and below hide it; in
// rows 50..55 the banner, once shown, takes the moves itself and stays.
TEST(AboutWindowTest, TheBannerFollowsThePointerRows) {
  struct Case {
    std::vector<int> rows;
    bool shown;
  };
  // clang-format off
  const Case cases[] = {
      {{0}, true},          {{49}, true},          {{50}, false},      {{55}, false},
      {{10, 50}, true},     {{10, 55}, true},      {{10, 56}, false},  {{10, 199}, false},
      {{10, 120, 30}, true}, {{49, 53, 52, 40}, true}, {{52, 10, 60, 54}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    RecordingLauncher launcher;
    AboutWindow form(launcher, nullptr);
    for (int row : c.rows) SendMouse(form, QEvent::MouseMove, QPoint(150, row));
    std::string trace;
    for (int row : c.rows) trace += std::to_string(row) + " ";
    EXPECT_EQ(form.Banner()->isVisible(), c.shown) << "rows " << trace;
  }
}

TEST(AboutWindowTest, ClickingTheBannerHidesThenOpensTheMakersSite) {
  RecordingLauncher launcher;
  AboutWindow form(launcher, nullptr);
  bool visibleAtOpen = true;
  launcher.onOpen = [&] { visibleAtOpen = form.isVisible(); };
  SendMouse(form, QEvent::MouseMove, QPoint(100, 20));
  ASSERT_TRUE(form.Banner()->isVisible());

  // Only a left click counts.
  SendMouse(form, QEvent::MouseButtonPress, QPoint(100, 20), Qt::RightButton);
  SendMouse(form, QEvent::MouseButtonRelease, QPoint(100, 20), Qt::RightButton);
  EXPECT_TRUE(launcher.urls.empty());
  EXPECT_TRUE(form.isVisible());

  SendMouse(form, QEvent::MouseButtonPress, QPoint(100, 20), Qt::LeftButton);
  SendMouse(form, QEvent::MouseButtonRelease, QPoint(100, 20), Qt::LeftButton);
  ASSERT_EQ(launcher.urls.size(), 1u);
  EXPECT_EQ(launcher.urls[0], QUrl(QString::fromUtf8(tandemia::build::AboutSiteAddress)));
  EXPECT_FALSE(visibleAtOpen);
  EXPECT_FALSE(form.isVisible());

  // The later tick finds the window hidden and changes nothing else.
  form.OnHideTick();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.HideTimer()->isActive());
  EXPECT_EQ(launcher.urls.size(), 1u);
}

TEST(AboutWindowTest, TheTimerHidesTheWindowOnce) {
  RecordingLauncher launcher;
  AboutWindow form(launcher, nullptr);
  form.HideTimer()->setInterval(20);                    // restarts the running timer with a short interval
  SendMouse(form, QEvent::MouseMove, QPoint(150, 10));  // the pointer resting on it does not keep it
  ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.isVisible(); }, 5000));
  EXPECT_FALSE(form.HideTimer()->isActive());

  form.show();
  QTest::qWait(100);  // five intervals: a running timer would have hidden it again
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(launcher.urls.empty());
}

}  // namespace
