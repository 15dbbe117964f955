#include "library/core/level_settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "library/core/safe_replace.h"
#include "library/core/settings_text.h"
#include "library/core/state_files.h"
#include "text/core/file_path.h"

std::string LevelSettingsText(const LevelSettings& settings) {
  return std::string(settings.On ? "1" : "0") + "\r\n" + std::to_string(settings.LiftDb) + "\r\n";
}

LevelSettings ParseLevelSettings(const std::string& text) {
  LevelSettings settings;
  const std::string on = SettingsLine(text, 0);
  if (on == "0") settings.On = false;
  const std::string lift = SettingsLine(text, 1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(lift.data(), lift.data() + lift.size(), value);
  if (error == std::errc() && end == lift.data() + lift.size() && !lift.empty())
    settings.LiftDb = std::clamp(value, LevelSettings::MinLift, LevelSettings::MaxLift);
  else if (error == std::errc::result_out_of_range)
    settings.LiftDb = lift.front() == '-' ? LevelSettings::MinLift : LevelSettings::MaxLift;
  return settings;
}

LevelSettings LoadLevelSettings(const std::string& directory) {
  const std::string path = JoinPath(directory, LevelSettingsFileName);
  const std::optional<std::string> text = ReadSettingsFile(path);
  if (!text) return {};
  return ParseLevelSettings(*text);
}

void SaveLevelSettings(const std::string& directory, const LevelSettings& settings) {
  const std::string path = JoinPath(directory, LevelSettingsFileName);
  struct stat info {};
  const LevelSettings defaults;
  if (settings.On == defaults.On && settings.LiftDb == defaults.LiftDb && ::lstat(path.c_str(), &info) != 0 &&
      errno == ENOENT)
    return;
  try {
    ReplaceFileWhole(path, LevelSettingsText(settings));
  } catch (const FileReplaceError& e) {
    throw StateFileError(e.what());
  }
}
