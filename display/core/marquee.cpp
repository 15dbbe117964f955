/*
 * Moves the strip's text one step per playing tick, turning it at two thresholds.
 */
#include "display/core/marquee.h"

void AdvanceMarquee(Marquee& marquee, std::int32_t textWidth) {
  marquee.MarqueeX += marquee.MarqueeStep;
  if (marquee.MarqueeX > MarqueeTurnLeft) marquee.MarqueeStep = -1;
  // A 300-pixel text moving left turns at x = -90, where 300 - 90 = 210.
  if (textWidth + marquee.MarqueeX < MarqueeTurnRight) marquee.MarqueeStep = +1;
}

std::optional<std::int32_t> StripTick(Marquee& marquee, bool playing, std::int32_t textWidth) {
  if (!playing) return std::nullopt;
  const std::int32_t drawnAt = marquee.MarqueeX;
  AdvanceMarquee(marquee, textWidth);
  return drawnAt;
}
