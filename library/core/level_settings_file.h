// The levelling settings, kept in a file of their own beside config.ini
// (volumen.ini), so that config.ini keeps its six lines for whatever else
// reads it: whether tracks and announcements are brought to one loudness,
// and how much louder than the music the announcements are made.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* LevelSettingsFileName = "volumen.ini";

struct LevelSettings {
  static constexpr std::int32_t MinLift = 0;
  static constexpr std::int32_t MaxLift = 12;
  static constexpr std::int32_t DefaultLift = 3;

  bool On = true;
  // Loudness units (dB) the announcements are set above the music.
  std::int32_t LiftDb = DefaultLift;
};

// The file's text: two lines, "1" or "0", then the lift in dB.
std::string LevelSettingsText(const LevelSettings& settings);
// What a file's text holds. A line that is not what it should be leaves its
// setting at the default, and a lift outside MinLift..MaxLift is brought
// within them: a damaged file never turns levelling off by itself.
LevelSettings ParseLevelSettings(const std::string& text);

// Reads `directory`/volumen.ini; the defaults when it is missing or cannot
// be read.
LevelSettings LoadLevelSettings(const std::string& directory);
// Writes it whole, as the state files are written (ReplaceFileWhole); a
// folder without the file does not get one for the default settings. Throws
// StateFileError with the path and the system's text.
void SaveLevelSettings(const std::string& directory, const LevelSettings& settings);
