// The sideways motion of the now-playing text in the strip.
#pragma once

#include <cstdint>
#include <optional>

// The strip's turning thresholds: the step turns left once MarqueeX passes
// MarqueeTurnLeft, and right while the text's right end lies short of
// MarqueeTurnRight.
inline constexpr std::int32_t MarqueeTurnLeft = 30;
inline constexpr std::int32_t MarqueeTurnRight = 211;

// Where the strip draws the text and where it moves it next; 0 and 0 at
// start-up.
struct Marquee {
  std::int32_t MarqueeX = 0;     // x of the text's left edge in the strip
  std::int32_t MarqueeStep = 0;  // added to MarqueeX at each frame: 0, then +1 or -1
};

// Moves the text by one step after a frame drawn at MarqueeX: MarqueeX +=
// MarqueeStep; then the step becomes -1 when MarqueeX > 30, and +1 when
// textWidth + MarqueeX < 211 (the second test wins when both hold).
void AdvanceMarquee(Marquee& marquee, std::int32_t textWidth);

// One display tick after the load gate. While `playing` is clear it returns
// nothing and changes nothing; otherwise it returns the x at which this frame
// draws the text (the MarqueeX before the move) and advances the marquee.
// textWidth is the width of the text as measured for this frame.
std::optional<std::int32_t> StripTick(Marquee& marquee, bool playing, std::int32_t textWidth);
