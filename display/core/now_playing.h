// The now-playing display's state for the whole run: the text that the strip
// scrolls, the tag record it was built from and the strip's position. The
// scheduler writes the text through NowPlayingWriter; the strip's display
// tick alone moves the position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/core/marquee.h"
#include "display/core/now_playing_writer.h"
#include "display/core/strip_surface.h"
#include "display/core/tag_reader.h"

class NowPlaying : public NowPlayingWriter {
 public:
  // `strip` is filled at every SetNowPlayingText; it must outlive this.
  explicit NowPlaying(StripSurface& strip) : strip_(strip) {}

  void BuildNowPlayingText(const TagBytes& record) override;
  void SetNowPlayingText(std::string text) override;
  void PutBackNowPlayingText(std::string text) override;
  // Empty until the scheduler first sets it, never cleared afterwards.
  const std::string& NowPlayingText() const override { return nowPlayingText_; }
  const TagBytes& TagRecord() const override { return tagRecord_; }

  std::int32_t MarqueeX() const { return marquee_.MarqueeX; }
  std::int32_t MarqueeStep() const { return marquee_.MarqueeStep; }

  // One display tick after the load gate, as StripTick (marquee.h) on the
  // strip's position: while `playing` is clear nothing, else the x at which
  // this frame draws NowPlayingText, `textWidth` pixels wide, and the
  // position moves on.
  std::optional<std::int32_t> StripTick(bool playing, std::int32_t textWidth);

 private:
  StripSurface& strip_;
  std::string nowPlayingText_;  // Windows-1252 bytes
  TagBytes tagRecord_{};
  Marquee marquee_;
};
