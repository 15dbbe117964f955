/*
 * Checks the moving now-playing text by the pixels that really reach the screen. The strip lies
 * over a plain green banner, so a green pixel means nothing was drawn there, one in the strip's
 * own colour means a filled background, and a dark one means text. NowPlaying holds the text, its
 * position and its step; each frame hands them to the strip, which draws and, while playing, moves
 * the position on. The window must be exposed before the first grab, and the strip must exist
 * before the NowPlaying that works through it.
 */
#include "display/ui/now_playing_strip.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/core/now_playing.h"
#include "display/core/strip_surface.h"
#include "support/strip_position.h"

namespace {

// Its lightness is (160 + 20) / 2 = 90, above the limit of 80 for ink, so bare banner is never
// counted as text.
const QColor BannerColour(20, 160, 40);
// In window coordinates, because the grabs show the whole window.
const QRect StripArea(8, 48, NowPlayingStrip::StripWidth, NowPlayingStrip::StripHeight);

// The strip over a plain banner, as the main window places it.
class StripOverBanner : public ::testing::Test {
 protected:
  // The window's font is fixed here because the strip measures with it until the first frame is
  // drawn.
  void SetUp() override {
    window_.setFixedSize(500, 100);
    QFont windowFont(QStringLiteral("Liberation Sans"));
    windowFont.setPixelSize(11);
    window_.setFont(windowFont);
    QPixmap banner(496, 68);
    banner.fill(BannerColour);
    auto* image = new QLabel(&window_);
    image->setGeometry(2, 2, 496, 68);
    image->setPixmap(banner);
    strip_ = new NowPlayingStrip(&window_);
    strip_->move(StripArea.topLeft());
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    nowPlaying_ = std::make_unique<NowPlaying>(*strip_);
  }

  void DrawFrame() { strip_->DrawFrame(*nowPlaying_, playing_); }

  // What the screen shows of the window.
  QImage Screen() const {
    // The screen is read instead of rendering the widget, since a fresh paint would bring the
    // banner back over the last frame. The fixed format lets two grabs be compared as a whole.
    return window_.screen()->grabWindow(window_.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  static int CountOf(const QImage& img, const QRect& area, QColor colour) {
    int n = 0;
    // The bottom and right of a QRect are its last pixels, not one past them, hence the <= in
    // these loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += img.pixelColor(x, y) == colour;
    return n;
  }
  // Dark pixels: the black text and its smoothed edges.
  static bool IsInk(QColor c) { return c.lightness() < 80; }
  // Searches column by column from the left and counts from the strip's own edge, so the result
  // can be compared with the marquee position; -1 means no text at all.
  static int FirstInkColumn(const QImage& img) {
    for (int x = StripArea.left(); x <= StripArea.right(); ++x)
      for (int y = StripArea.top(); y <= StripArea.bottom(); ++y)
        if (IsInk(img.pixelColor(x, y))) return x - StripArea.left();
    return -1;
  }
  static int InkCount(const QImage& img, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += IsInk(img.pixelColor(x, y));
    return n;
  }

  // Destroyed last, as it is declared first: it owns the strip as a child, and NowPlaying, which
  // refers to the strip, is gone by then.
  QWidget window_;
  NowPlayingStrip* strip_ = nullptr;
  std::unique_ptr<NowPlaying> nowPlaying_;
  bool playing_ = true;
};

TEST_F(StripOverBanner, TheBannerShowsThroughBeforeTheFirstFrame) {
  EXPECT_EQ(CountOf(Screen(), StripArea, BannerColour), StripArea.width() * StripArea.height());
}

TEST_F(StripOverBanner, AFrameFillsTheStripAndDrawsTheTextInBlack) {
  // The title is given in Windows-1252 bytes. The literal is split because a hex escape takes in
  // every hex digit after it, and the letter a is one.
  const std::string title =
      "T\xEDtulo: Ma\xF1"
      "ana";
  nowPlaying_->PutBackNowPlayingText(title);
  DrawFrame();
  const QImage img = Screen();
  EXPECT_EQ(CountOf(img, StripArea, BannerColour), 0);
  EXPECT_GT(CountOf(img, StripArea, NowPlayingStrip::StripQColor()), StripArea.width() * 10);
  EXPECT_GT(InkCount(img, StripArea), 20);
  EXPECT_LE(FirstInkColumn(img), 1);  // drawn at MarqueeX = 0
  // No ink in the top row (the text's top is at y = 1) nor right of the text.
  const int w = strip_->MeasureText(QString::fromUtf8("Título: Mañana"));
  EXPECT_EQ(InkCount(img, QRect(StripArea.left(), StripArea.top(), StripArea.width(), 1)), 0);
  // The width was measured after a frame, so in the font the text was drawn with; two pixels are
  // left for smoothed edges.
  EXPECT_EQ(InkCount(img, QRect(StripArea.left() + w + 2, StripArea.top(), StripArea.width() - w - 2,
                                StripArea.height())),
            0);
  // Outside the strip the banner is untouched.
  EXPECT_EQ(img.pixelColor(StripArea.left() - 1, StripArea.top() + 5), BannerColour);
  EXPECT_EQ(img.pixelColor(StripArea.right() + 1, StripArea.top() + 5), BannerColour);
}

TEST_F(StripOverBanner, TheTextMovesOnePixelPerFrame) {
  nowPlaying_->PutBackNowPlayingText("Texto");
  ASSERT_TRUE(MoveStrip(*nowPlaying_, 0, 0, 1));
  DrawFrame();
  // The glyphs' own side bearing is the font's business; the motion is ours.
  const int bearing = FirstInkColumn(Screen());
  ASSERT_GE(bearing, 0);
  for (int frame = 1; frame < 6; ++frame) {
    // Read before drawing, because a frame draws at the current position and only then moves it:
    // the first frame was drawn at 0, so these five are drawn at 1 to 5.
    const std::int32_t before = nowPlaying_->MarqueeX();
    DrawFrame();
    EXPECT_EQ(FirstInkColumn(Screen()), before + bearing) << frame;
    EXPECT_EQ(nowPlaying_->MarqueeX(), before + 1);
  }
}

TEST_F(StripOverBanner, WhileStoppedNothingIsDrawnAndTheMotionKeeps) {
  nowPlaying_->PutBackNowPlayingText("Texto");
  ASSERT_TRUE(MoveStrip(*nowPlaying_, 0, 0, 1));
  DrawFrame();
  const QImage lastFrame = Screen();
  playing_ = false;
  // Frames asked for while stopped change neither the picture nor the position, which stays at 1,
  // where the one played frame left it.
  for (int i = 0; i < 3; ++i) DrawFrame();
  EXPECT_EQ(nowPlaying_->MarqueeX(), 1);
  EXPECT_EQ(nowPlaying_->MarqueeStep(), 1);
  EXPECT_EQ(Screen(), lastFrame) << "the last frame stays";
  // A repaint that the strip did not ask for shows the banner again.
  window_.update();
  // The update only queues a repaint; the wait lets the event loop carry it out.
  QTest::qWait(20);
  EXPECT_EQ(CountOf(Screen(), StripArea, BannerColour), StripArea.width() * StripArea.height());
}

TEST_F(StripOverBanner, TheTextIsCutAtTheStripsEdges) {
  nowPlaying_->PutBackNowPlayingText(std::string(120, 'W'));
  // The text starts 40 pixels left of the strip and is long enough to run past its right edge, so
  // both cuts are tested in one frame.
  ASSERT_TRUE(MoveStrip(*nowPlaying_, 2000, -40, -1));
  DrawFrame();
  const QImage img = Screen();
  EXPECT_GT(InkCount(img, StripArea), 200);
  EXPECT_EQ(FirstInkColumn(img), 0) << "the part left of the strip is cut";
  for (int y = StripArea.top(); y <= StripArea.bottom(); ++y) {
    EXPECT_EQ(img.pixelColor(StripArea.left() - 1, y), BannerColour) << y;
    EXPECT_EQ(img.pixelColor(StripArea.right() + 1, y), BannerColour) << y;
  }
}

TEST_F(StripOverBanner, SettingATextClearsTheStripUntilTheNextFrame) {
  nowPlaying_->PutBackNowPlayingText("Texto");
  DrawFrame();
  // Clears the strip at once, before any frame: every pixel has the strip's colour and the old
  // text is gone.
  nowPlaying_->SetNowPlayingText(AnnouncementPlayingText);
  const QImage img = Screen();
  EXPECT_EQ(CountOf(img, StripArea, NowPlayingStrip::StripQColor()), StripArea.width() * StripArea.height());
  DrawFrame();
  EXPECT_GT(InkCount(Screen(), StripArea), 20);
}

TEST(NowPlayingStripFont, IsAHeavySansAtElevenPixels) {
  // QFontInfo tells of the font the system really matched, not the one asked for, so a poor
  // substitute on this machine fails here.
  const QFontInfo info(NowPlayingStrip::DrawingFont());
  EXPECT_EQ(info.pixelSize(), 11);
  EXPECT_GE(info.weight(), QFont::Bold) << info.family().toStdString();
  EXPECT_FALSE(info.italic());
  // The announcement text must turn the step to +1: it is well under 211 px.
  const int w = QFontMetrics(NowPlayingStrip::DrawingFont())
                    .horizontalAdvance(QString::fromUtf8("Sonando locución..."));
  EXPECT_LT(w, 211);
  // The lower bound catches a font that gives no real widths, which would pass the upper one.
  EXPECT_GT(w, 60);
}

// A width taken before the first frame is in the window's font, so it may differ from that of the
// same text once drawn. Which text the frame shows does not matter, only that one was drawn.
TEST_F(StripOverBanner, TheFirstFrameMeasuresInTheWindowFontAndDrawsInTheStripFont) {
  const QString text = QString::fromUtf8("Título: Tema - Artista: Grupo");
  EXPECT_EQ(strip_->MeasureText(text), QFontMetrics(window_.font()).horizontalAdvance(text));
  nowPlaying_->PutBackNowPlayingText("x");
  DrawFrame();
  EXPECT_EQ(strip_->MeasureText(text), QFontMetrics(NowPlayingStrip::DrawingFont()).horizontalAdvance(text));
}

}  // namespace
