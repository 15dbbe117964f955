// What the scheduler writes into the now-playing display: the tag record of
// the track it starts and the text that the strip scrolls. The display's
// NowPlaying implements it; the scheduler knows the display only through this
// header, which lives here so that the display never includes the scheduler's.
#pragma once

#include <string>

#include "display/core/tag_reader.h"

// The text that the scheduler sets while an announcement plays (Windows-1252
// bytes).
inline constexpr const char* AnnouncementPlayingText = "Sonando locuci\xF3n...";

class NowPlayingWriter {
 public:
  virtual ~NowPlayingWriter() = default;
  // A track starts: TagRecord = `record` (what ReadTagTrailer read from its
  // file), then "Título: ... - Artista: ... - Album: ... - Año: ..." is built
  // from it and set as SetNowPlayingText sets a text.
  virtual void BuildNowPlayingText(const TagBytes& record) = 0;
  // NowPlayingText = text (Windows-1252 bytes), MarqueeX = 0, the strip
  // filled with StripColor. MarqueeStep is left as it is.
  virtual void SetNowPlayingText(std::string text) = 0;
  // NowPlayingText = text and nothing else: the text of an interrupted track
  // comes back where the strip stands, and the strip is not filled.
  virtual void PutBackNowPlayingText(std::string text) = 0;
  virtual const std::string& NowPlayingText() const = 0;
  // The tag record of the track started last; zero bytes before the first.
  virtual const TagBytes& TagRecord() const = 0;
};
