#include "display/core/marquee.h"

void AdvanceMarquee(PlaybackState& state, std::int32_t textWidth) {
  state.MarqueeX += state.MarqueeStep;
  if (state.MarqueeX > MarqueeTurnLeft) state.MarqueeStep = -1;
  if (textWidth + state.MarqueeX < MarqueeTurnRight) state.MarqueeStep = +1;
}

std::optional<std::int32_t> StripTick(PlaybackState& state, std::int32_t textWidth) {
  if (!state.Playing) return std::nullopt;
  const std::int32_t drawnAt = state.MarqueeX;
  AdvanceMarquee(state, textWidth);
  return drawnAt;
}
