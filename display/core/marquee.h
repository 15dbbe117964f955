// The sideways motion of the now-playing text in the strip.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/core/playback_state.h"

// The strip's turning thresholds: the step turns left once MarqueeX passes
// MarqueeTurnLeft, and right while the text's right end lies short of
// MarqueeTurnRight.
inline constexpr std::int32_t MarqueeTurnLeft = 30;
inline constexpr std::int32_t MarqueeTurnRight = 211;

// Moves the text by one step after a frame drawn at MarqueeX: MarqueeX +=
// MarqueeStep; then the step becomes -1 when MarqueeX > 30, and +1 when
// textWidth + MarqueeX < 211 (the second test wins when both hold).
void AdvanceMarquee(PlaybackState& state, std::int32_t textWidth);

// One display tick after the load gate. While Playing is clear it returns
// nothing and changes nothing; otherwise it returns the x at which this frame
// draws the text (the MarqueeX before the move) and advances the marquee.
// textWidth is the width of NowPlayingText as measured for this frame.
std::optional<std::int32_t> StripTick(PlaybackState& state, std::int32_t textWidth);
