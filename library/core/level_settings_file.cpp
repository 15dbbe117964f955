/*
 * Turns the levelling settings into two lines of text and back, and keeps them in a small file.
 * Parsing starts from the defaults and changes only what a line clearly says, so each line stands
 * or falls by itself.
 */
#include "library/core/level_settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "library/core/safe_replace.h"
#include "library/core/small_file.h"
#include "library/core/state_files.h"
#include "text/core/file_path.h"

namespace {

// A settings file is a few bytes: anything far larger is not one.
constexpr std::size_t MaxSettingsBytes = 4096;

// The line at `index`, counted from 0, without its line end. One past the end of the text comes
// back empty, just like an empty line.
std::string Line(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  std::size_t end = text.find('\n', start);
  std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string LevelSettingsText(const LevelSettings& settings) {
  return std::string(settings.On ? "1" : "0") + "\r\n" + std::to_string(settings.LiftDb) + "\r\n";
}

LevelSettings ParseLevelSettings(const std::string& text) {
  LevelSettings settings;
  const std::string on = Line(text, 0);
  if (on == "0") settings.On = false;
  const std::string lift = Line(text, 1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(lift.data(), lift.data() + lift.size(), value);
  // The number must fill the whole line: "5 dB" and "+5" leave the default of 3, while "20"
  // becomes 12.
  if (error == std::errc() && end == lift.data() + lift.size() && !lift.empty())
    settings.LiftDb = std::clamp(value, LevelSettings::MinLift, LevelSettings::MaxLift);
  else if (error == std::errc::result_out_of_range)
    settings.LiftDb = lift.front() == '-' ? LevelSettings::MinLift : LevelSettings::MaxLift;
  return settings;
}

LevelSettings LoadLevelSettings(const std::string& directory) {
  const SmallFile file = ReadSmallFile(JoinPath(directory, LevelSettingsFileName), MaxSettingsBytes);
  if (file.kind != SmallFile::Kind::Read) return {};
  return ParseLevelSettings(file.text);
}

void SaveLevelSettings(const std::string& directory, const LevelSettings& settings) {
  const std::string path = JoinPath(directory, LevelSettingsFileName);
  struct stat info {};
  const LevelSettings defaults;
  // lstat is tested last, so that errno is the one it set. Defaults are still written over an
  // existing file, which may hold other settings.
  if (settings.On == defaults.On && settings.LiftDb == defaults.LiftDb && ::lstat(path.c_str(), &info) != 0 &&
      errno == ENOENT)
    return;
  try {
    ReplaceFileWhole(path, LevelSettingsText(settings));
  } catch (const FileReplaceError& e) {
    throw StateFileError(e.what());
  }
}
