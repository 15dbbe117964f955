/*
 * Turns a track's tag record into one Windows-1252 line and holds it with the scroll position that
 * each display tick advances. A new text restarts at x = 0, while a text put back leaves the
 * position alone.
 */
#include "display/core/now_playing.h"

#include <utility>

#include "display/core/tag_fields.h"

void NowPlaying::SetNowPlayingText(std::string text) {
  nowPlayingText_ = std::move(text);
  marquee_.MarqueeX = 0;
  strip_.FillStrip();
}

void NowPlaying::PutBackNowPlayingText(std::string text) { nowPlayingText_ = std::move(text); }

void NowPlaying::BuildNowPlayingText(const TagBytes& record) {
  tagRecord_ = record;
  // Windows-1252 bytes: \xED is í, \xF1 is ñ.
  std::string text = "T\xEDtulo: ";
  text += TagTitle(record);
  text += " - Artista: ";
  text += TagArtist(record);
  text += " - Album: ";
  text += TagAlbum(record);
  text += " - A\xF1o: ";
  text += TagYear(record);
  SetNowPlayingText(std::move(text));
}

std::optional<std::int32_t> NowPlaying::StripTick(bool playing, std::int32_t textWidth) {
  // The leading :: selects the free function over this member of the same name.
  return ::StripTick(marquee_, playing, textWidth);
}
