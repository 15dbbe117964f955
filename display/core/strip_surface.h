// The drawing surface of the now-playing strip, as the core sees it.
#pragma once

#include <cstdint>

// The strip's colour: RGB(255, 128, 64), 4227327 in the 0x00BBGGRR layout.
inline constexpr std::uint32_t StripColor = 4227327;

class StripSurface {
 public:
  virtual ~StripSurface() = default;
  // Fills the whole strip with StripColor.
  virtual void FillStrip() = 0;
};
