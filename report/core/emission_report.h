// The monthly certificate of the announcements that aired, counted from the
// month's proof-of-play log alone (registro-AAAA-MM.csv, play_log_file.h), so
// that it can be made from a copy of the start folder taken anywhere.
//
// A play of an announcement is its start line. It was heard in full when its
// end line says "completo"; cut short when it says "interrumpido" or when it
// has no end line (the program was killed, the power went): nothing then
// proves it in full. It failed when it could not be opened or played into no
// sound output. The end line of the month's last play may be at the head of
// the next month's file, which is read for it when there is one.
//
// A version before the end lines wrote seven columns and no end line at all:
// a start of that form is counted apart, as a play recorded without its end
// by an older version, and never as interrupted (the month of an upgrade
// holds both forms).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lists/core/spot_schedules.h"

struct ReportMonth {
  int year = 0;
  int month = 0;  // 1..12
};

// "2025-03" -> March 2025; nothing when the text is not AAAA-MM.
std::optional<ReportMonth> ParseReportMonth(const std::string& text);
// "marzo de 2025".
std::string ReportMonthName(const ReportMonth& month);
// The month after.
ReportMonth NextReportMonth(const ReportMonth& month);
// "registro-2025-03.csv".
std::string ReportLogFileName(const ReportMonth& month);

// One announcement's plays in the month. Texts are UTF-8, as in the log.
// The schedule of a spot that has none: it may air at any time.
inline constexpr const char* ScheduleAlways = "siempre";

struct AnnouncementEmissions {
  std::string path;
  // Its title where the log gives one, else its file's name without the
  // folder and the extension.
  std::string name;
  int inFull = 0;
  int interrupted = 0;  // withoutEnd included
  int withoutEnd = 0;   // no end line: not proven in full
  int failed = 0;
  // Starts that sounded, written by a version that kept no end lines.
  int byOlderVersion = 0;
  // "dd/mm/aaaa hh:mm:ss" of the first and the last start that sounded;
  // empty when none did.
  std::string first, last;
  // Every start heard in full, in the log's order.
  std::vector<std::string> fullPlays;
  // Every start recorded by an older version, in the log's order.
  std::vector<std::string> olderVersionPlays;
  // When it may air, as programacion.csv says now, in the words of its
  // row's tooltip ("del 01/07/2027 al 31/08/2027, de lunes a viernes, ...");
  // ScheduleAlways when it has no schedule.
  std::string schedule = ScheduleAlways;
};

struct EmissionReport {
  ReportMonth month;
  // Sorted by name, then path.
  std::vector<AnnouncementEmissions> announcements;
  // Lines that are not the log's (a line cut by a crash, a foreign line).
  std::size_t unreadLines = 0;

  // Whether any announcement has plays recorded by an older version.
  bool HasOlderVersionPlays() const;
};

// The name an announcement is shown by: `title`, or else the file name of
// `path` without its folder and extension.
std::string AnnouncementName(const std::string& path, const std::string& title);

// Counts the announcements of `monthLog` (the file's bytes); `nextMonthLog`,
// the next month's file (empty when there is none), gives only the end of
// the month's last play.
EmissionReport CountEmissions(const ReportMonth& month, const std::string& monthLog,
                              const std::string& nextMonthLog = {});

// The words of each schedule in `schedules` (UTF-8, as DescribeSchedule
// gives them), by its path as the log writes it.
std::map<std::string, std::string> ScheduleWordsByLogPath(const SpotSchedules& schedules);

// Gives each announcement of `report` its schedule in `schedules`, found by
// its path as the log writes it.
void AddSchedules(EmissionReport& report, const SpotSchedules& schedules);

// Reads the month's log (and the next month's, when there is one) from
// `folder` and counts it, each spot with its schedule from the folder's
// programacion.csv (none when there is no such file). Throws std::runtime_error with the text for the
// user: "No se puede leer el registro de emisiones: " and the path and the
// system's words.
EmissionReport ReadEmissionReport(const std::string& folder, const ReportMonth& month);

// The records of a CSV file the player wrote (the log, a status file), each
// a list of its fields as CsvField was given them; the byte-order mark, the
// quotes and the guard against formulas taken off.
std::vector<std::vector<std::string>> ReadCsvRecords(const std::string& text);
