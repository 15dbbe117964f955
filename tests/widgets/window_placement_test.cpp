// The windows on a screen too small for their scale: the scale that makes
// them fit, and each window placed wholly on the available area.
#include "shell/windows/window_placement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

TEST(ScaleFactorThatFits, TheLargestScaleAtWhichTheWindowsFit) {
  const QSize windows(529, 450);
  // clang-format off
  const struct {
    const char* name;
    QSize available;  // logical pixels at the current ratio
    double ratio;
    double qtScale;
    double expected;
  } cases[] = {
      {"2 on 1366x768: 1.70",                  {683, 384},  2.0, 2.0, 1.70},
      {"fits already",                         {1024, 768}, 1.0, 1.0, 0},
      {"1.5 on 1366x768 fits",                 {910, 512},  1.5, 1.5, 0},
      {"a panel takes 40 px: 1.61",            {683, 364},  2.0, 2.0, 1.61},
      {"the screen's own ratio of 2, no QT_SCALE_FACTOR", {683, 384}, 2.0, 1.0, 0.85},
      {"never below the windows' own size",    {400, 300},  1.25, 1.25, 1.0},
      {"too small even at 1: left as it is",   {800, 400},  1.0, 1.0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(ScaleFactorThatFits(c.available, windows, c.ratio, c.qtScale), c.expected);
  }
}

TEST(Hundredths, WithAPointWhateverTheLocale) {
  EXPECT_EQ(Hundredths(1.7), "1.70");
  EXPECT_EQ(Hundredths(1.05), "1.05");
  EXPECT_EQ(Hundredths(2), "2.00");
}

// A window larger than the space left beside its owner is moved onto the
// screen's available area; one larger than the area lies at its top left.
TEST(WindowPlacement, AWindowIsPlacedWhollyOnTheAvailableArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget owner;
  owner.setFixedSize(200, 100);
  owner.move(area.right() - 150, area.bottom() - 50);
  QWidget window;
  window.setFixedSize(300, 200);
  CentreOver(&window, &owner);
  EXPECT_EQ(window.pos(), QPoint(area.right() + 1 - 300, area.bottom() + 1 - 200));

  QWidget huge;
  huge.setFixedSize(area.width() + 100, area.height() + 100);
  CentreOnDesktop(&huge);
  EXPECT_EQ(huge.pos(), area.topLeft());
}
