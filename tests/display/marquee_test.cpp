#include "display/core/marquee.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "display/core/now_playing.h"

namespace {

// The x of each drawn frame over `ticks` ticks, while playing, of a text
// `width` pixels wide.
template <typename Strip>
std::vector<std::int32_t> TicksOf(Strip tick, std::int32_t width, std::size_t ticks) {
  std::vector<std::int32_t> drawn;
  for (std::size_t i = 0; i < ticks; ++i) {
    const auto x = tick(width);
    EXPECT_TRUE(x.has_value());
    if (x) drawn.push_back(*x);
  }
  return drawn;
}

std::vector<std::int32_t> Ticks(Marquee& marquee, std::int32_t width, std::size_t ticks) {
  return TicksOf([&marquee](std::int32_t w) { return StripTick(marquee, true, w); }, width, ticks);
}

std::vector<std::int32_t> Ticks(NowPlaying& nowPlaying, std::int32_t width, std::size_t ticks) {
  return TicksOf([&nowPlaying](std::int32_t w) { return nowPlaying.StripTick(true, w); }, width, ticks);
}

// Expands turning points into one x per tick: one pixel at a time between two
// different points; a repeated point is one more frame at the same x.
std::vector<std::int32_t> Path(std::initializer_list<std::int32_t> points) {
  std::vector<std::int32_t> xs;
  for (const std::int32_t p : points) {
    if (xs.empty() || xs.back() == p) {
      xs.push_back(p);
      continue;
    }
    const std::int32_t dir = p > xs.back() ? 1 : -1;
    while (xs.back() != p) xs.push_back(xs.back() + dir);
  }
  return xs;
}

struct Motion {
  const char* name;
  std::int32_t width;
  std::int32_t step;  // MarqueeStep when the new text arrives
  std::initializer_list<std::int32_t> points;
};

TEST(StripTick, MotionOfANewTextTable) {
  const Motion cases[] = {
      {"empty text", 0, +1, {0, 211, 210, 211, 210, 211}},
      {"empty text, first tick after start-up", 0, 0, {0, 0, 211, 210, 211}},
      {"100 px", 100, +1, {0, 111, 110, 111, 110, 111}},
      {"100 px, step still 0: drawn twice at 0", 100, 0, {0, 0, 111, 110, 111}},
      {"100 px, step -1: one pixel left first", 100, -1, {0, -1, 111, 110, 111}},
      {"179 px", 179, +1, {0, 32, 31, 32, 31}},
      {"180 px", 180, +1, {0, 31, 30, 31, 30, 31}},
      {"180 px, step -1", 180, -1, {0, -1, 31, 30, 31}},
      {"200 px", 200, +1, {0, 31, 10, 31, 10, 31}},
      {"200 px, step -1", 200, -1, {0, -1, 31, 10, 31}},
      {"210 px", 210, +1, {0, 31, 0, 31, 0}},
      {"211 px", 211, +1, {0, 31, -1, 31, -1}},
      {"211 px, step -1", 211, -1, {0, -1, 31, -1, 31}},
      {"300 px", 300, +1, {0, 31, -90, 31, -90}},
      {"300 px, step -1: falls first", 300, -1, {0, -90, 31, -90, 31}},
      {"600 px", 600, +1, {0, 31, -390, 31}},
  };
  for (const auto& c : cases) {
    Marquee marquee;
    marquee.MarqueeStep = c.step;
    const std::vector<std::int32_t> expected = Path(c.points);
    EXPECT_EQ(Ticks(marquee, c.width, expected.size()), expected) << c.name;
  }
}

TEST(StripTick, AWideTextStaysAtZeroWhileTheStepIsZero) {
  for (const std::int32_t width : {211, 300, 600}) {
    Marquee marquee;
    EXPECT_EQ(Ticks(marquee, width, 500), std::vector<std::int32_t>(500, 0)) << width;
    EXPECT_EQ(marquee.MarqueeStep, 0);
    // Once a narrower text has been drawn the step is never 0 again.
    StripTick(marquee, true, 150);
    EXPECT_EQ(marquee.MarqueeStep, 1);
    for (const std::int32_t w : {0, 150, 211, 600, 180})
      for (int i = 0; i < 300; ++i) {
        StripTick(marquee, true, w);
        ASSERT_NE(marquee.MarqueeStep, 0) << w;
      }
  }
}

struct NullStrip : StripSurface {
  void FillStrip() override {}
};

TEST(StripTick, ANewTextWhileMovingLeftStartsAtZeroWithTheInheritedStep) {
  const struct {
    std::int32_t newWidth;
    std::initializer_list<std::int32_t> points;
  } cases[] = {
      {400, {0, -190, 31}},  // wide: goes on moving left at once
      {100, {0, -1, 111}},   // narrow: one pixel left, then right
  };
  for (const auto& c : cases) {
    NullStrip strip;
    NowPlaying nowPlaying(strip);
    Ticks(nowPlaying, 0, 1);  // the step turns to +1 at 0
    ASSERT_EQ(nowPlaying.MarqueeStep(), +1);
    Ticks(nowPlaying, 300, 40);  // up to 31 and on the way back
    ASSERT_EQ(nowPlaying.MarqueeStep(), -1);
    ASSERT_LT(nowPlaying.MarqueeX(), 31);
    nowPlaying.SetNowPlayingText("otro");
    const std::vector<std::int32_t> expected = Path(c.points);
    EXPECT_EQ(Ticks(nowPlaying, c.newWidth, expected.size()), expected) << c.newWidth;
  }
}

TEST(StripTick, DrawsNothingAndKeepsTheMotionWhileStopped) {
  Marquee marquee;
  marquee.MarqueeStep = +1;
  Ticks(marquee, 300, 45);  // rising to 31, then 14 pixels back
  ASSERT_EQ(marquee.MarqueeX, 17);
  ASSERT_EQ(marquee.MarqueeStep, -1);

  const bool playing = false;  // Stop
  for (const std::int32_t width : {0, 100, 300, 600}) {
    EXPECT_FALSE(StripTick(marquee, playing, width).has_value());
    EXPECT_EQ(marquee.MarqueeX, 17);
    EXPECT_EQ(marquee.MarqueeStep, -1);
  }

  // Play again: goes on from where it stood
  EXPECT_EQ(Ticks(marquee, 300, 3), (std::vector<std::int32_t>{17, 16, 15}));
}

TEST(AdvanceMarquee, TheRightTurnWinsWhenBothTestsHold) {
  // 40 > 30 turns left, but 100 + 40 < 211 turns right, and right wins.
  Marquee marquee{.MarqueeX = 39, .MarqueeStep = 1};
  AdvanceMarquee(marquee, 100);
  EXPECT_EQ(marquee.MarqueeX, 40);
  EXPECT_EQ(marquee.MarqueeStep, 1);
}

}  // namespace
