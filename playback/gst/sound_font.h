// The General MIDI sound font the MIDI synthesiser is given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The environment variable in which the user names a sound font of their own.
inline constexpr const char* SoundFontVariable = "TANDEMIA_SOUNDFONT";

// The font to use: `named` (the variable's value) when it is a regular file;
// else the small TimGM6mb.sf2 in the first of `folders` that holds it; else
// the distribution's default-GM.sf2 (or .sf3); else the first .sf2 or .sf3 of
// the first folder that has one, by name; "" when there is none. The small
// font is preferred to a larger default (FluidR3_GM, 148 MB): the synthesiser
// is made, and its font loaded, at every MIDI start, and a large one freezes
// the window for a quarter of a second and holds 200 MB while it plays.
std::string ChooseSoundFont(const std::string& named, const std::vector<std::filesystem::path>& folders);

// The font ChooseSoundFont chooses from TANDEMIA_SOUNDFONT and the system's
// data folders (GLib's, then /usr/share), in their sounds/sf2 and sounds/sf3.
std::string FindSoundFont();
