// The now-playing text that the strip scrolls.
#pragma once

#include <string>

#include "display/core/strip_surface.h"
#include "display/core/tag_reader.h"
#include "playback/core/playback_state.h"

// The text shown while an announcement plays (Windows-1252 bytes).
inline constexpr const char* AnnouncementPlayingText = "Sonando locuci\xF3n...";

// NowPlayingText = text, MarqueeX = 0, the strip filled with StripColor.
// MarqueeStep is left as it is.
void SetNowPlayingText(PlaybackState& state, StripSurface& strip, std::string text);

// Builds "Título: ... - Artista: ... - Album: ... - Año: ..." from
// state.TagRecord and hands it to SetNowPlayingText.
void BuildNowPlayingText(PlaybackState& state, StripSurface& strip);

// The title and the artist of a tag record as the now-playing text shows them
// (Windows-1252 bytes).
std::string TagTitle(const TagBytes& record);
std::string TagArtist(const TagBytes& record);
