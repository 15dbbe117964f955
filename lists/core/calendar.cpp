/*
 * Converts between the texts and the plain values of dates and day ranges, and breaks a moment
 * down into local time. The parsers are strict: they want fixed lengths, fixed separators and
 * nothing but digits between them, and a -1 from Digits is carried up until it becomes nullopt.
 * Weekdays and minutes come out in the numbering that the schedules and the opening hours test
 * against.
 */
#include "lists/core/calendar.h"

#include <cstdio>

namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Exactly `width` digits at `at`; -1 otherwise.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "HH:MM" as minutes, 00:00..24:00; -1 otherwise.
int ParseClock(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return -1;
  const int hours = Digits(text, 0, 2);
  const int minutes = Digits(text, 3, 2);
  if (hours < 0 || minutes < 0 || minutes > 59) return -1;
  const int total = hours * 60 + minutes;
  // 24:00 gives 1440 and passes, 24:01 gives 1441 and fails; ParseDayRange then refuses 1440 as a
  // start.
  return total <= 24 * 60 ? total : -1;
}

std::string FormatClock(int minutes) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 100, minutes % 60);
  return text;
}

}  // namespace

LocalTime LocalTimeAt(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  LocalTime local;
  local.Date = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
  // tm_wday counts from Sunday as 0: Sunday becomes 6 % 7 = 6, Monday 7 % 7 = 0.
  local.Weekday = (parts.tm_wday + 6) % 7;
  local.Minute = parts.tm_hour * 60 + parts.tm_min;
  // A leap second may read 60; held at 59, it stays within the minute.
  local.Second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  return local;
}

std::optional<CalendarDate> ParseCalendarDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  const CalendarDate date{Digits(text, 6, 4), Digits(text, 3, 2), Digits(text, 0, 2)};
  // A -1 from Digits fails these tests too. The month is checked before DaysIn, which uses it as
  // an array index.
  if (date.Year < 1970 || date.Month < 1 || date.Month > 12 || date.Day < 1 ||
      date.Day > DaysIn(date.Year, date.Month)) {
    return std::nullopt;
  }
  return date;
}

std::string FormatCalendarDate(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.Day % 100, date.Month % 100, date.Year % 10000);
  return text;
}

std::optional<DayRange> ParseDayRange(std::string_view text) {
  if (text.size() != 11 || text[5] != '-') return std::nullopt;
  const int start = ParseClock(text.substr(0, 5));
  const int end = ParseClock(text.substr(6, 5));
  if (start < 0 || end < 0 || start >= 24 * 60 || end <= start) return std::nullopt;
  return DayRange{start, end};
}

std::string FormatDayRange(const DayRange& range) {
  return FormatClock(range.Start) + "-" + FormatClock(range.End);
}

std::optional<std::vector<DayRange>> ParseDayRanges(std::string_view text) {
  std::vector<DayRange> ranges;
  if (text.empty()) return ranges;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    // On the last part comma is npos, and substr cuts the huge count to the text's end. A trailing
    // comma leaves an empty part, which ParseDayRange refuses.
    const auto range = ParseDayRange(text.substr(from, comma - from));
    if (!range) return std::nullopt;
    ranges.push_back(*range);
    if (comma == std::string_view::npos) return ranges;
    from = comma + 1;
  }
}

std::string FormatDayRanges(const std::vector<DayRange>& ranges) {
  std::string text;
  for (const DayRange& range : ranges) {
    if (!text.empty()) text += ',';
    text += FormatDayRange(range);
  }
  return text;
}
