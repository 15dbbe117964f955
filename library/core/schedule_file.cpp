/*
 * Turns the bytes of the schedule file into entries and back, and loads and saves them in a
 * folder. On the way in, the bytes are cut into lines, a line into fields, and the fields are
 * parsed one by one; the first that does not read sends the whole line to KeptLines. On the way
 * out, entries are formatted anew and kept lines follow untouched. Parsing and formatting must
 * mirror each other, since the next load reads what a save wrote.
 */
#include "library/core/schedule_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "library/core/safe_replace.h"
#include "library/core/state_files.h"
#include "text/core/csv_field.h"
#include "text/core/file_path.h"

namespace {

constexpr const char* ByteOrderMark = "\xEF\xBB\xBF";
constexpr const char WeekdayLetters[] = "LMXJVSD";

// The fields of one line, their quotes taken off; nullopt when a quote is
// left open or a quoted field runs on into more than a `;`.
std::optional<std::vector<std::string>> SplitFields(std::string_view line) {
  // A `;` at the end of the line still opens one last, empty field: `a;` gives "a" and "". A line
  // without hours so keeps its five fields.
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (true) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      ++at;
      while (true) {
        if (at >= line.size()) return std::nullopt;
        if (line[at] == '"') {
          // A doubled quote stands for one quote in the text; a single one closes the field.
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      if (at < line.size() && line[at] != ';') return std::nullopt;
    } else {
      const std::size_t end = std::min(line.find(';', at), line.size());
      field.assign(line.substr(at, end - at));
      at = end;
    }
    fields.push_back(CsvFieldText(std::move(field)));
    if (at >= line.size()) return fields;
    ++at;  // the `;`
  }
}

// The place of a letter in WeekdayLetters picks its bit, so "LX" sets the bits of days 0 and 2. A
// lower-case letter, a space or a repeated letter refuses the field.
std::optional<std::uint8_t> ParseWeekdays(std::string_view text) {
  if (text.empty()) return AllWeekdays;
  std::uint8_t days = 0;
  for (const char c : text) {
    const char* letter = c == '\0' ? nullptr : std::char_traits<char>::find(WeekdayLetters, 7, c);
    if (letter == nullptr) return std::nullopt;
    const std::uint8_t bit = WeekdayBit(static_cast<int>(letter - WeekdayLetters));
    if (days & bit) return std::nullopt;
    days |= bit;
  }
  return days;
}

std::string FormatWeekdays(std::uint8_t days) {
  // All seven days become the empty field, which ParseWeekdays reads back as AllWeekdays.
  if ((days & AllWeekdays) == AllWeekdays) return {};
  std::string text;
  for (int d = 0; d < 7; ++d) {
    if (days & WeekdayBit(d)) text += WeekdayLetters[d];
  }
  return text;
}

// An empty field is an open end.
bool ParseOpenDate(const std::string& text, std::optional<CalendarDate>& date) {
  if (text.empty()) return true;
  date = ParseCalendarDate(text);
  return date.has_value();
}

}  // namespace

std::string ScheduleFilePath(std::string_view field) { return std::string(field); }

std::optional<SpotSchedules::Entry> ParseScheduleLine(std::string_view line) {
  const auto fields = SplitFields(line);
  if (!fields || fields->size() != 5 || (*fields)[0].empty()) return std::nullopt;
  SpotSchedules::Entry entry;
  entry.Path = ScheduleFilePath((*fields)[0]);
  if (!ParseOpenDate((*fields)[1], entry.Schedule.From) || !ParseOpenDate((*fields)[2], entry.Schedule.To)) {
    return std::nullopt;
  }
  const auto days = ParseWeekdays((*fields)[3]);
  const auto ranges = ParseDayRanges((*fields)[4]);
  if (!days || !ranges) return std::nullopt;
  entry.Schedule.Weekdays = *days;
  entry.Schedule.Ranges = *ranges;
  // Fields that read well one by one can still make a schedule that is refused as a whole.
  if (ScheduleFault(entry.Schedule)) return std::nullopt;
  return entry;
}

std::string FormatScheduleLine(const SpotSchedules::Entry& entry) {
  const AnnouncementSchedule& s = entry.Schedule;
  return CsvField(entry.Path) + ";" + (s.From ? FormatCalendarDate(*s.From) : "") + ";" +
         (s.To ? FormatCalendarDate(*s.To) : "") + ";" + FormatWeekdays(s.Weekdays) + ";" +
         FormatDayRanges(s.Ranges);
}

ScheduleFileContent ParseScheduleFile(std::string_view bytes) {
  if (bytes.substr(0, 3) == ByteOrderMark) bytes.remove_prefix(3);
  ScheduleFileContent content;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // A last line without a line feed runs to the end of the bytes; `at` then passes the size and
    // the loop ends.
    const std::size_t lf = std::min(bytes.find('\n', at), bytes.size());
    std::string_view line = bytes.substr(at, lf - at);
    at = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line == ScheduleFileHeader) continue;
    auto entry = ParseScheduleLine(line);
    if (entry) {
      // The first line for a path wins. Resetting `entry` sends the later one to KeptLines, and
      // the loop must stop at once, as its next turn would read the emptied optional.
      for (const SpotSchedules::Entry& earlier : content.Entries) {
        if (earlier.Path == entry->Path) entry.reset();
        if (!entry) break;
      }
    }
    if (entry)
      content.Entries.push_back(std::move(*entry));
    else
      content.KeptLines.emplace_back(line);
  }
  return content;
}

std::string FormatScheduleFile(const SpotSchedules& schedules) {
  std::string bytes = std::string(ByteOrderMark) + ScheduleFileHeader + "\r\n";
  for (const SpotSchedules::Entry& entry : schedules.Entries()) bytes += FormatScheduleLine(entry) + "\r\n";
  // Kept lines end up behind the entries, wherever they stood before, in their own order.
  for (const std::string& line : schedules.KeptLines()) bytes += line + "\r\n";
  return bytes;
}

ScheduleFileLoad LoadScheduleFile(const std::string& folder) {
  const std::string path = JoinPath(folder, ScheduleFileName);
  ScheduleFileLoad load;
  WholeFile file = ReadFileAsLoaded(path);
  if (!file.bytes) {
    // An empty failure means there is no file: Found stays false and nothing is printed.
    load.Failure = std::move(file.failure);
    load.Found = !load.Failure.empty();
    if (load.Found) std::fprintf(stderr, "tandemia: %s: %s\n", path.c_str(), load.Failure.c_str());
    return load;
  }
  load.Found = true;
  load.Content = ParseScheduleFile(*file.bytes);
  for (const std::string& line : load.Content.KeptLines) {
    std::fprintf(stderr, "tandemia: %s: l\xC3\xADnea que no se entiende, se conserva como est\xC3\xA1: %s\n",
                 path.c_str(), line.c_str());
  }
  return load;
}

void SaveScheduleFile(const std::string& folder, const SpotSchedules& schedules) {
  const std::string path = JoinPath(folder, ScheduleFileName);
  struct stat info {};
  // lstat looks at a link itself, so a link to a missing file counts as a file to write. An
  // existing file is written even when nothing is scheduled any more, or its old schedules would
  // be back at the next load.
  if (schedules.Entries().empty() && schedules.KeptLines().empty() && ::lstat(path.c_str(), &info) != 0)
    return;
  ReplaceFileWhole(path, FormatScheduleFile(schedules));
}
