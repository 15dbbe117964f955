// programacion.csv, the announcements' schedules, in the start folder: one
// line per scheduled file, written as the play log is (UTF-8 with a
// byte-order mark, `;` between fields, quoted where needed, CR LF, a header
// line):
//
//   archivo;desde;hasta;días;horas
//   /home/tienda/Locuciones/verano.mp3;01/07/2027;31/08/2027;LMXJV;10:00-13:00,17:00-20:00
//
// Dates dd/mm/aaaa, weekdays as the letters L M X J V S D, ranges as
// HH:MM-HH:MM joined by ",", an empty field meaning no limit. The path field
// holds the row's path with the very bytes the announcement list holds (a
// name in Windows-1252 stays in Windows-1252), so that it names the same row
// whatever its bytes. A line that cannot be read is kept as it is and
// written back; it never stops the load.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/core/spot_schedules.h"

inline constexpr const char* ScheduleFileName = "programacion.csv";
inline constexpr const char* ScheduleFileHeader =
    "archivo;desde;hasta;d\xC3\xAD"
    "as;horas";

// The path of a row as the file's path field holds it, the one place where
// the two meet: the field's text, its CSV quoting already taken off.
std::string ScheduleFilePath(std::string_view field);

// One line (without its line end) as a path and its schedule; nullopt when
// the line is not one (a field missing or too many, a date, a weekday or a
// range that does not read, a schedule that ScheduleFault refuses).
std::optional<SpotSchedules::Entry> ParseScheduleLine(std::string_view line);
std::string FormatScheduleLine(const SpotSchedules::Entry& entry);

struct ScheduleFileContent {
  std::vector<SpotSchedules::Entry> Entries;
  // The lines that could not be read, as they were (without their line end).
  std::vector<std::string> KeptLines;
};
// The file's bytes read; a byte-order mark, the header line and empty lines
// are skipped. A second line for a path is kept as an unreadable one.
ScheduleFileContent ParseScheduleFile(std::string_view bytes);
// The file's bytes for `schedules`: mark, header, the entries, the kept lines.
std::string FormatScheduleFile(const SpotSchedules& schedules);

// What the load of `folder`/programacion.csv found.
struct ScheduleFileLoad {
  ScheduleFileContent Content;
  // The file is there but could not be read: the system's text. Every save
  // of the run then leaves it as it is.
  std::string Failure;
  bool Found = false;
};
// Reads `folder`/programacion.csv (no file: no schedule). Each unreadable
// line, and a file that cannot be read, is named once on stderr.
ScheduleFileLoad LoadScheduleFile(const std::string& folder);
// Writes `schedules` there with ReplaceFileWhole (safe_replace.h), unless
// there is nothing to say and no file to say it in (no schedule, no kept
// line, no programacion.csv). Throws FileReplaceError.
void SaveScheduleFile(const std::string& folder, const SpotSchedules& schedules);
