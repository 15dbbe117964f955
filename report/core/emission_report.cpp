/*
 * Counts a month's announcements from the text of its log. ReadRecords splits the text into
 * fields, ToLogLine keeps the rows that are the log's, and CountEmissions walks them in order,
 * pairing each start with its end line through a single open slot. The pairing rests on the order
 * of the lines, so the rows must not be sorted or filtered before it. ReadEmissionReport adds the
 * files around this: the log, the next month's log and the schedules, which are matched to the
 * announcements by path.
 */
#include "report/core/emission_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <system_error>

#include "library/core/schedule_file.h"
#include "library/core/whole_file.h"
#include "playback/core/play_log_file.h"
#include "system/core/file_check.h"
#include "text/core/csv_field.h"
#include "text/core/file_path.h"
#include "text/core/windows1252.h"

namespace {

constexpr const char* ReadFailurePrefix = "No se puede leer el registro de emisiones: ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` holds "dd/mm/aaaa;hh:mm:ss;" at `at`: where a line of the
// log begins.
bool LineStartsAt(const std::string& text, std::size_t at) {
  static const char Pattern[] = "99/99/9999;99:99:99;";
  // `at` may equal the text's size but not pass it, or the unsigned subtraction would wrap.
  // `sizeof` counts the closing zero, so the pattern is 21 - 1 = 20 characters long.
  if (text.size() - at < sizeof Pattern - 1) return false;
  for (std::size_t i = 0; i + 1 < sizeof Pattern; ++i) {
    const char c = text[at + i];
    if (Pattern[i] == '9' ? !IsDigit(c) : c != Pattern[i]) return false;
  }
  return true;
}

// The log's records, each a list of fields, each the text that CsvField
// (csv_field.h) was given. A quoted field may hold line ends; one that runs
// on into what is plainly the next line of the log was cut by a crash, and
// is dropped with the rest of its line.
struct Records {
  std::vector<std::vector<std::string>> rows;
  std::size_t dropped = 0;
};

Records ReadRecords(const std::string& text) {
  Records out;
  std::size_t at = text.rfind(Utf8ByteOrderMark, 0) == 0 ? 3 : 0;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, wasQuoted = false;
  // A text that CsvField guarded as text comes back as it was written.
  const auto endField = [&] {
    fields.push_back(CsvFieldText(std::move(field)));
    // A moved-from string has no promised content, so it is cleared before the next field is
    // gathered.
    field.clear();
  };
  const auto endRecord = [&] {
    endField();
    out.rows.push_back(std::move(fields));
    fields.clear();
    wasQuoted = false;
  };
  while (at < text.size()) {
    const char c = text[at];
    if (quoted) {
      if (c == '"') {
        if (at + 1 < text.size() && text[at + 1] == '"') {
          field += '"';
          at += 2;
          continue;
        }
        quoted = false;
        ++at;
        continue;
      }
      // A line end inside quotes is part of the field unless a date and time follow it. After
      // `"Spot`, a new line beginning `01/07/2027;10:00:00;` shows that the closing quote was
      // never written; without this test the field would swallow the following lines up to the
      // next quote.
      if (c == '\n' && LineStartsAt(text, at + 1)) {
        // Cut: the line is given up, the next one read.
        quoted = false;
        fields.clear();
        field.clear();
        wasQuoted = false;
        ++out.dropped;
        ++at;
        continue;
      }
      field += c;
      ++at;
      continue;
    }
    // A quote opens a quoted field only at the field's start; further on it is an ordinary
    // character.
    if (c == '"' && field.empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == ';') {
      endField();
      wasQuoted = false;
    } else if (c == '\n') {
      // Lines may end in CR LF: the CR has already been added to the last field and is taken off
      // here, or that field would not match the log's words.
      if (!field.empty() && field.back() == '\r') field.pop_back();
      endRecord();
    } else {
      field += c;
    }
    ++at;
  }
  // A last line without a line end still counts. After a final line end both are empty, so no
  // blank record is added.
  if (!field.empty() || !fields.empty()) endRecord();
  return out;
}

struct LogLine {
  std::string when;  // "dd/mm/aaaa hh:mm:ss"
  std::string list, path, title, result, end;
  // Written by a version that had no end columns (and wrote no end lines).
  bool olderForm = false;
};

// A line of the log, or nothing for the header and foreign lines.
std::optional<LogLine> ToLogLine(std::vector<std::string>& fields) {
  if (fields.size() < 7) return std::nullopt;
  const std::string probe = fields[0] + ";" + fields[1] + ";";
  // LineStartsAt looks only at the first 20 characters, so the size is checked as well: a time
  // such as "10:00:005" would otherwise pass.
  if (probe.size() != 20 || !LineStartsAt(probe, 0)) return std::nullopt;
  LogLine line;
  line.when = fields[0] + " " + fields[1];
  line.list = fields[2];
  line.path = fields[3];
  line.title = fields[4];
  line.result = fields[6];
  // The ninth column holds the end word. A row with fewer columns cannot carry one, so its start
  // must not be left waiting for an end line.
  if (fields.size() >= 9)
    line.end = fields[8];
  else
    line.olderForm = true;
  return line;
}

bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// Only the letters A to Z are lowered. The bytes of accented letters stay as they are, so in the
// sort a name beginning with "Á" comes after those beginning with "z".
std::string Lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::optional<ReportMonth> ParseReportMonth(const std::string& text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  // Checking each digit first means std::stoi below cannot throw. "2025-03" passes; "2025-3" fails
  // on its length and "2025-13" on the range of the month.
  for (std::size_t i : {0, 1, 2, 3, 5, 6})
    if (!IsDigit(text[i])) return std::nullopt;
  ReportMonth month;
  month.year = std::stoi(text.substr(0, 4));
  month.month = std::stoi(text.substr(5, 2));
  if (month.month < 1 || month.month > 12 || month.year < 1900) return std::nullopt;
  return month;
}

std::string ReportMonthName(const ReportMonth& month) {
  static const char* const Names[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                      "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
  // The month must be 1 or more, as ParseReportMonth ensures: 3 gives index 2, "marzo".
  return std::string(Names[(month.month - 1) % 12]) + " de " + std::to_string(month.year);
}

ReportMonth NextReportMonth(const ReportMonth& month) {
  if (month.month >= 12) return ReportMonth{month.year + 1, 1};
  return ReportMonth{month.year, month.month + 1};
}

std::string ReportLogFileName(const ReportMonth& month) {
  char name[40];
  std::snprintf(name, sizeof name, "registro-%04d-%02d.csv", month.year, month.month);
  return name;
}

std::string AnnouncementName(const std::string& path, const std::string& title) {
  if (!title.empty()) return title;
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A dot at the very start is no extension: ".mp3" stays whole, while "a/Oferta.verano.mp3" gives
  // "Oferta.verano". A path that ends in a slash leaves no name and is shown in full.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? path : name;
}

bool EmissionReport::HasOlderVersionPlays() const {
  return std::any_of(announcements.begin(), announcements.end(),
                     [](const AnnouncementEmissions& a) { return a.byOlderVersion > 0; });
}

EmissionReport CountEmissions(const ReportMonth& month, const std::string& monthLog,
                              const std::string& nextMonthLog) {
  EmissionReport report;
  report.month = month;
  std::vector<AnnouncementEmissions> found;
  // Finds the entry of the line's path or adds one. The reference holds only until the next entry
  // is added, since the vector may move; for the same reason Open keeps the path and not a
  // pointer.
  const auto entryOf = [&found](const LogLine& line) -> AnnouncementEmissions& {
    for (AnnouncementEmissions& e : found)
      if (e.path == line.path) {
        // An entry still named after its file takes the first title that a later line gives; after
        // that, other titles do not change it.
        if (e.name == AnnouncementName(e.path, {}) && !line.title.empty()) e.name = line.title;
        return e;
      }
    found.push_back(AnnouncementEmissions{});
    found.back().path = line.path;
    found.back().name = AnnouncementName(line.path, line.title);
    return found.back();
  };

  // The item that sounds, awaiting its end line: an announcement's (with
  // whether it was heard, and when it began) or another's.
  struct Open {
    bool announcement = false;
    bool heard = false;
    std::string list, path, when;
  };
  std::optional<Open> open;
  // Gives up waiting for an end. Only an announcement that was heard is counted here: a silent one
  // went into `failed` at its start, and other items hold the slot just so that their own ends are
  // matched.
  const auto closeWithoutEnd = [&] {
    if (open && open->announcement && open->heard) {
      for (AnnouncementEmissions& e : found)
        if (e.path == open->path) {
          ++e.interrupted;
          ++e.withoutEnd;
        }
    }
    open.reset();
  };
  const auto takeEnd = [&](const LogLine& line) {
    // An end that does not match the open item in both list and path changes nothing, and the item
    // goes on waiting.
    if (!open || open->list != line.list || open->path != line.path) return false;
    if (open->announcement && open->heard) {
      for (AnnouncementEmissions& e : found)
        if (e.path == open->path) {
          if (line.end == play_log_words::InFull) {
            ++e.inFull;
            // The time kept is that of the start, not of the end line.
            e.fullPlays.push_back(open->when);
          } else {
            ++e.interrupted;
          }
        }
    }
    open.reset();
    return true;
  };

  Records records = ReadRecords(monthLog);
  report.unreadLines = records.dropped;
  for (std::vector<std::string>& fields : records.rows) {
    const std::optional<LogLine> line = ToLogLine(fields);
    if (!line) {
      // A blank line comes out of ReadRecords as one empty field. Neither it nor the header counts
      // as unread.
      const bool blank = fields.size() == 1 && fields[0].empty();
      const bool header = !fields.empty() && fields[0] == "fecha";
      if (!blank && !header) ++report.unreadLines;
      continue;
    }
    if (!line->end.empty()) {
      takeEnd(*line);  // an end without its start (begun last month) counts nowhere
      continue;
    }
    const bool announcement = line->list == play_log_words::Announcement;
    const bool played = line->result == play_log_words::Played;
    const bool silent = line->result == play_log_words::Silent;
    const bool failed = StartsWith(line->result, play_log_words::OpenFailed);
    // These lines leave the open item as it is, so its end line can still arrive after them.
    if (!played && !silent && !failed) continue;  // Stop or a jump naming nothing, an old end
    // A new start means that the one before will get no end. For start A, start B, end B
    // "completo", A is counted as interrupted and without end, and B as in full. A failed start
    // closes the slot too, but does not take it.
    closeWithoutEnd();
    const bool olderPlay = played && line->olderForm;
    if (announcement) {
      AnnouncementEmissions& e = entryOf(*line);
      if (played) {
        if (e.first.empty()) e.first = line->when;
        e.last = line->when;
      } else {
        ++e.failed;
      }
      if (olderPlay) {
        ++e.byOlderVersion;
        e.olderVersionPlays.push_back(line->when);
      }
    }
    // A start of the older form has no end line to wait for.
    if (!failed && !line->olderForm) open = Open{announcement, played, line->list, line->path, line->when};
  }
  // Only the first log line of the next month can be the missing end. If it is a start or the end
  // of something else, the item stays open and is closed below as having no end.
  if (open && !nextMonthLog.empty()) {
    // Its end may have gone to the next month's file: the first line there
    // that is not the header.
    Records next = ReadRecords(nextMonthLog);
    for (std::vector<std::string>& fields : next.rows) {
      const std::optional<LogLine> line = ToLogLine(fields);
      if (!line) continue;
      if (!line->end.empty()) takeEnd(*line);
      break;
    }
  }
  // This also counts an announcement that is still sounding when the current month's log is read:
  // it stands as interrupted until its end line is written.
  closeWithoutEnd();

  // Paths are unique among the entries, so equal names still get a fixed order.
  std::sort(found.begin(), found.end(), [](const AnnouncementEmissions& a, const AnnouncementEmissions& b) {
    const std::string x = Lowered(a.name), y = Lowered(b.name);
    return x != y ? x < y : a.path < b.path;
  });
  report.announcements = std::move(found);
  return report;
}

EmissionReport ReadEmissionReport(const std::string& folder, const ReportMonth& month) {
  const std::string path = JoinPath(folder, ReportLogFileName(month));
  int error = 0;
  const std::optional<std::string> log = ReadWholeFile(path, &error);
  if (!log)
    throw std::runtime_error(ReadFailurePrefix + PathToUtf8(path) + ": " +
                             std::system_category().message(error));
  // A next month that cannot be read is no error: it becomes an empty text, and only the month's
  // own log is required.
  const std::optional<std::string> next =
      ReadWholeFile(JoinPath(folder, ReportLogFileName(NextReportMonth(month))));
  EmissionReport report = CountEmissions(month, *log, next ? *next : std::string());
  const ScheduleFileLoad load = LoadScheduleFile(folder);
  SpotSchedules schedules;
  schedules.Assign(load.Content.Entries, load.Content.KeptLines);
  AddSchedules(report, schedules);
  return report;
}

std::map<std::string, std::string> ScheduleWordsByLogPath(const SpotSchedules& schedules) {
  // The keys are paths as ShownPath writes them, to match the log. If two entries give the same
  // key, emplace keeps the first.
  std::map<std::string, std::string> words;
  for (const SpotSchedules::Entry& entry : schedules.Entries())
    words.emplace(ShownPath(entry.Path), Windows1252ToUtf8(DescribeSchedule(entry.Schedule)));
  return words;
}

void AddSchedules(EmissionReport& report, const SpotSchedules& schedules) {
  const std::map<std::string, std::string> words = ScheduleWordsByLogPath(schedules);
  for (AnnouncementEmissions& a : report.announcements) {
    const auto it = words.find(a.path);
    a.schedule = it == words.end() ? ScheduleAlways : it->second;
  }
}

std::vector<std::vector<std::string>> ReadCsvRecords(const std::string& text) {
  // Only the rows are handed on; the number of dropped lines is lost to the caller.
  return std::move(ReadRecords(text).rows);
}
