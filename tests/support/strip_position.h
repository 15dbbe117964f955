// Puts the strip's text where a test needs it, the way the display ticks do.
#pragma once

#include <cstdint>

#include "display/core/now_playing.h"

// One display tick of a narrow text, which turns a first step of 0 to +1, then
// ticks of a text `width` pixels wide until the strip stands at `x` moving by
// `step`. False when it never gets there.
inline bool MoveStrip(NowPlaying& nowPlaying, std::int32_t width, std::int32_t x, std::int32_t step) {
  nowPlaying.StripTick(true, 0);
  for (int i = 0; i < 5000; ++i) {
    if (nowPlaying.MarqueeX() == x && nowPlaying.MarqueeStep() == step) return true;
    nowPlaying.StripTick(true, width);
  }
  return false;
}
