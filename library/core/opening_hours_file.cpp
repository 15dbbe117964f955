/*
 * Turns the shop's opening hours into text and back: a line that says whether they are followed,
 * then one for each day. Parsing goes through the whole text even after a bad line, and any damage
 * both fills the Damage text and turns following off. Loading reports an unreadable file in the
 * same way, but takes a missing one as the defaults.
 */
#include "library/core/opening_hours_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "library/core/safe_replace.h"
#include "library/core/small_file.h"
#include "library/core/state_files.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

// The file is under two hundred bytes: anything far larger is not one.
constexpr std::size_t MaxHoursBytes = 4096;
constexpr std::size_t LinesInFile = 1 + OpeningHours::DaysInWeek;

// The lines without their CR LF (or LF); a last line without an end counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a '\n' the end is the text's size, and `start` then passes it and ends the loop.
    // "1\r\n" gives one line, with no empty one after it.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string Damaged(const std::string& what) {
  return std::string(OpeningHoursFileName) + ": " + what +
         "; no se sigue el horario de la tienda hasta que se cambie en Configuraci\xC3\xB3n, y el archivo se "
         "deja como est\xC3\xA1";
}

}  // namespace

std::string OpeningHoursText(const OpeningHours& hours) {
  std::string text = hours.Follow ? "1\r\n" : "0\r\n";
  for (const auto& day : hours.Days) text += FormatDayRanges(day) + "\r\n";
  return text;
}

OpeningHoursRead ParseOpeningHours(const std::string& text) {
  OpeningHoursRead read;
  const std::vector<std::string> lines = Lines(text);
  std::string damage;
  // Only the first bad line is kept for the message, numbered from 1 where `index` counts from 0.
  const auto note = [&damage](std::size_t index, const std::string& line) {
    if (damage.empty())
      damage =
          "la l\xC3\xADnea " + std::to_string(index + 1) + " (\"" + PathToUtf8(line) + "\") no se entiende";
  };
  bool follow = false;
  if (lines.empty() || (lines[0] != "0" && lines[0] != "1"))
    note(0, lines.empty() ? std::string() : lines[0]);
  else
    follow = lines[0] == "1";
  for (std::size_t day = 0; day < OpeningHours::DaysInWeek; ++day) {
    const std::size_t index = day + 1;
    // A short file is not noted here: the line count below reports it, and the days without a line
    // keep their defaults.
    if (index >= lines.size()) break;
    const auto ranges = ParseDayRanges(lines[index]);
    if (ranges)
      read.Hours.Days[day] = *ranges;
    else
      note(index, lines[index]);
  }
  // Empty lines after the last day are let through; anything else there is damage.
  for (std::size_t index = LinesInFile; index < lines.size(); ++index)
    if (!lines[index].empty()) note(index, lines[index]);
  // The count is reported only when no line was found bad, so a more exact message is not
  // replaced.
  if (damage.empty() && lines.size() < LinesInFile)
    damage = "tiene " + std::to_string(lines.size()) + " l\xC3\xADneas y no " + std::to_string(LinesInFile);
  if (!damage.empty()) {
    read.Damage = Damaged(damage);
    // Even if the first line says "1". The days that could be read stay in `read.Hours`.
    follow = false;
  }
  read.Hours.Follow = follow;
  return read;
}

OpeningHoursRead LoadOpeningHours(const std::string& directory) {
  const SmallFile file = ReadSmallFile(JoinPath(directory, OpeningHoursFileName), MaxHoursBytes);
  if (file.kind == SmallFile::Kind::Missing) return {};
  if (file.kind == SmallFile::Kind::Unreadable) return {{}, Damaged("no se puede leer")};
  return ParseOpeningHours(file.text);
}

void SaveOpeningHours(const std::string& directory, const OpeningHours& hours) {
  const std::string path = JoinPath(directory, OpeningHoursFileName);
  struct stat info {};
  // A folder without the file gets none for default hours. Once it exists it is written even for
  // those, so a return to the defaults is kept.
  if (hours == OpeningHours{} && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return;
  try {
    ReplaceFileWhole(path, OpeningHoursText(hours));
  } catch (const FileReplaceError& e) {
    throw StateFileError(e.what());
  }
}
