// programacion.csv, the announcements' schedules, in the start folder: one
// line per scheduled file, written as the play log is (UTF-8 with a
// byte-order mark, `;` between fields, quoted where needed, CR LF, a header
// line):
//
//   archivo;desde;hasta;días;horas
//   /home/tienda/Locuciones/verano.mp3;01/07/2027;31/08/2027;LMXJV;10:00-13:00,17:00-20:00
//
// Dates dd/mm/aaaa, weekdays as the letters L M X J V S D, ranges as
// HH:MM-HH:MM joined by ",", an empty field meaning no limit. The path is the
// row's path with the same bytes as the announcement list holds it. A line
// that cannot be read is kept as it is and written back; it never stops the
// load.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/core/spot_schedules.h"

inline constexpr const char* ScheduleFileName = "programacion.csv";
inline constexpr const char* ScheduleFileHeader = "archivo;desde;hasta;d\xC3\xADas;horas";

// The path a line of the file names, as the lists hold it: the one place
// where the file's path field and a row's path meet.
std::string ScheduleFilePath(std::string_view field);

// One line (without its line end) as a path and its schedule; nullopt when
// the line is not one.
std::optional<SpotSchedules::Entry> ParseScheduleLine(std::string_view line);
std::string FormatScheduleLine(const SpotSchedules::Entry& entry);

struct ScheduleFileContent {
  std::vector<SpotSchedules::Entry> Entries;
  // The lines that could not be read, as they were.
  std::vector<std::string> KeptLines;
};
// The file's bytes read; the header line, a byte-order mark and empty lines
// are skipped. A second line for a path is kept as an unreadable one.
ScheduleFileContent ParseScheduleFile(std::string_view bytes);
// The file's bytes for `schedules`: mark, header, the entries, the kept lines.
std::string FormatScheduleFile(const SpotSchedules& schedules);

// Reads `folder`/programacion.csv into `schedules`. A missing file is no
// schedule. Each unreadable line is named once on stderr. Throws
// std::runtime_error ("path: system's text") when the file cannot be read.
void LoadScheduleFile(const std::string& folder, SpotSchedules& schedules);
// Writes it with ReplaceFileWhole (safe_replace.h); no schedule and no
// file: nothing is written. Throws FileReplaceError.
void SaveScheduleFile(const std::string& folder, const SpotSchedules& schedules);
