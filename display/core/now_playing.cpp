#include "display/core/now_playing.h"

#include <cstddef>
#include <utility>

namespace {

// A field's text: its bytes up to the first zero byte or the field's end, but
// a zero in the first byte alone does not end it.
std::string FieldText(const TagBytes& record, std::size_t start, std::size_t width) {
  std::string text;
  if (record[start] != 0) text.push_back(static_cast<char>(record[start]));
  for (std::size_t i = start + 1; i < start + width; ++i) {
    if (record[i] == 0) break;
    text.push_back(static_cast<char>(record[i]));
  }
  return text;
}

}  // namespace

std::string TagTitle(const TagBytes& record) { return FieldText(record, 3, 30); }

std::string TagArtist(const TagBytes& record) { return FieldText(record, 33, 30); }

void NowPlaying::SetNowPlayingText(std::string text) {
  nowPlayingText_ = std::move(text);
  marquee_.MarqueeX = 0;
  strip_.FillStrip();
}

void NowPlaying::PutBackNowPlayingText(std::string text) { nowPlayingText_ = std::move(text); }

void NowPlaying::BuildNowPlayingText(const TagBytes& record) {
  tagRecord_ = record;
  const auto& r = tagRecord_;
  // Windows-1252 bytes: \xED is í, \xF1 is ñ.
  std::string text = "T\xEDtulo: ";
  text += TagTitle(r);
  text += " - Artista: ";
  text += TagArtist(r);
  text += " - Album: ";
  text += FieldText(r, 63, 30);
  text += " - A\xF1o: ";
  text += FieldText(r, 93, 4);
  SetNowPlayingText(std::move(text));
}

std::optional<std::int32_t> NowPlaying::StripTick(bool playing, std::int32_t textWidth) {
  return ::StripTick(marquee_, playing, textWidth);
}
